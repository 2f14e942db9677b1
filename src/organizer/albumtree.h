#pragma once
// The tree control of the album tree: two levels of TTreeNode, node drags within the tree and
// the mouse events the main window acts on.
#include <functional>

#include <QTreeWidget>

#include "organizer/treenode.h"

namespace pv {

// Mime type of a node dragged within the tree; the dragged node is the selected one.
inline constexpr const char* NodeMimeType = "application/x-pictorvale-node";
// Mime type of the photos dragged from the grid; they are the grid's selected ones.
inline constexpr const char* PhotosMimeType = "application/x-pictorvale-photos";
// Mime type of the editor's image dragged from the image view.
inline constexpr const char* ImageMimeType = "application/x-pictorvale-image";

class TAlbumTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit TAlbumTree(QWidget* parent = nullptr);

  int AlbumCount() const { return topLevelItemCount(); }
  TTreeNode* AlbumAt(int index) const { return static_cast<TTreeNode*>(topLevelItem(index)); }
  TTreeNode* Selected() const { return static_cast<TTreeNode*>(currentItem()); }
  void Select(QTreeWidgetItem* node);
  TTreeNode* NodeAt(const QPoint& viewportPos) const { return static_cast<TTreeNode*>(itemAt(viewportPos)); }
  TTreeNode* NodeOf(const QModelIndex& index) const { return static_cast<TTreeNode*>(itemFromIndex(index)); }
  QModelIndex IndexOf(const TTreeNode* node) const { return indexFromItem(node); }
  // The last node in tree order: the last photo of the last album, or that album when it is empty.
  TTreeNode* LastNode() const;

  // What to do first, shown while the tree holds no album.
  void SetEmptyText(const QString& text);
  const QString& EmptyText() const { return FEmptyText; }

  // Whether the editor's image may drop over node (null over empty space).
  std::function<bool(TTreeNode* node)> AcceptsImageAt;

signals:
  void LeftClicked();
  // The arrow keys (or any other key) moved the selection.
  void KeyMoved();
  void RightReleased(const QPoint& viewportPos);
  void NodeDropped(TTreeNode* target, const QPoint& viewportPos);
  // The editor's image dropped; target is the node under the mouse or else the last node.
  void ImageDropped(TTreeNode* target, const QPoint& viewportPos);
  // The grid's selected photos dropped; target as for ImageDropped.
  void PhotosDropped(TTreeNode* target, const QPoint& viewportPos);

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  bool Accepts(QDropEvent* event) const;

  QString FEmptyText;
};

} // namespace pv
