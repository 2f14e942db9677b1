#pragma once
// A two-column list of albums ("Album Name", "Size (MB)") whose items are dragged to another
// such list of the same window, or within the list.
#include <QTreeWidget>

namespace pv {

class TAlbum;

class TAlbumListBox : public QTreeWidget {
  Q_OBJECT
public:
  explicit TAlbumListBox(QWidget* parent = nullptr);

  // Appends an item for album (not owned).
  void AddAlbum(TAlbum* album);
  TAlbum* AlbumAt(int row) const;
  std::vector<TAlbum*> Albums() const;

signals:
  // An item of source was dropped here, on the item at row (-1: below the last item).
  void ItemDropped(TAlbumListBox* source, int row);

protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // LBDragOver: only the lists of this window take part.
  bool Accepts(const QDropEvent* event) const;
};

} // namespace pv
