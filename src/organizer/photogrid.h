#pragma once
// The grid of an album's photos: thumbnails with their captions in rows, several selectable
// with Shift and Ctrl. A drag within the grid puts the selected photos before the photo under
// the drop; a drag onto the tree moves or copies them (the tree reports that drop).
#include <vector>

#include <QListView>

namespace pv {

class TPhotoGridModel;
class TTreeNode;

class TPhotoGrid : public QListView {
  Q_OBJECT
public:
  explicit TPhotoGrid(TPhotoGridModel* model, QWidget* parent = nullptr);

  TPhotoGridModel* Model() const { return FModel; }
  // Shows album with photo current and selected (and in sight); without photo the album shows
  // from its start. An album and photo already shown keep the selection as it is.
  void ShowAlbum(TTreeNode* album, TTreeNode* photo);
  // The selected photos in album order.
  std::vector<TTreeNode*> SelectedPhotos() const;
  // Selects photos, the first of them current.
  void SelectPhotos(const std::vector<TTreeNode*>& photos);

signals:
  // Enter or a double click on a photo.
  void Opened(TTreeNode* photo);
  // The user made another photo current.
  void CurrentMoved(TTreeNode* photo);
  // The selected photos dropped before photo (null: after the last one).
  void Reordered(TTreeNode* before);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

private:
  bool Accepts(const QDropEvent* event) const;

  TPhotoGridModel* FModel;
  // Set while the window, not the user, moves the current photo.
  bool FShowing = false;
};

} // namespace pv
