/*
 * Turns mouse, key and drag events on the two-level tree into signals and leaves acting on them to
 * the receivers. A drag within the tree carries a format name but no node, so its source is read
 * from the selection. Album children are asked for through Populate, on expanding an album or on
 * looking for the last node.
 */
#include "organizer/albumtree.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "organizer/captiondelegate.h"

namespace pv {

TAlbumTree::TAlbumTree(QWidget* parent) : QTreeWidget(parent)
{
  setHeaderHidden(true);
  setColumnCount(1);
  // The column is as wide as the longest name, so a long one scrolls into view.
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Measured over the rows in sight; with the list's end in sight Qt measures up to this many
  // more (1,000 by default, which cost 40 ms at each change with a thousand albums).
  header()->setResizeContentsPrecision(100);
  header()->setStretchLastSection(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setIndentation(19);
  // Every row is one icon and one line: the view need not measure each of many thousands.
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setStyleSheet("QTreeWidget { background: white; }");
  setItemDelegate(new TCaptionDelegate(this, [this](const QModelIndex& index) { return NodeOf(index); }));
  connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* node) { static_cast<TTreeNode*>(node)->Populate(); });
}

void TAlbumTree::Select(QTreeWidgetItem* node)
{
  setCurrentItem(node);
  if (!node) clearSelection();
}

TTreeNode* TAlbumTree::LastNode() const
{
  if (AlbumCount() == 0) return nullptr;
  TTreeNode* album = AlbumAt(AlbumCount() - 1);
  // Populate comes before childCount: an album not yet filled would otherwise count as empty and
  // be returned itself.
  album->Populate();
  return album->childCount() > 0 ? album->Child(album->childCount() - 1) : album;
}

void TAlbumTree::SetEmptyText(const QString& text)
{
  FEmptyText = text;
  viewport()->update();
}

void TAlbumTree::paintEvent(QPaintEvent* event)
{
  QTreeWidget::paintEvent(event);
  if (AlbumCount() > 0 || FEmptyText.isEmpty()) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   FEmptyText);
}

void TAlbumTree::keyPressEvent(QKeyEvent* event)
{
  // The base class moves the current row, so comparing before and after leaves out keys that move
  // nothing, such as Up on the first row.
  const QTreeWidgetItem* before = currentItem();
  QTreeWidget::keyPressEvent(event);
  if (currentItem() != before) emit KeyMoved();
}

void TAlbumTree::mouseReleaseEvent(QMouseEvent* event)
{
  QTreeWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit LeftClicked();
  if (event->button() == Qt::RightButton) emit RightReleased(event->position().toPoint());
}

void TAlbumTree::startDrag(Qt::DropActions)
{
  if (!Selected()) return;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  // The data stays empty because the format name alone marks the drag.
  mime->setData(NodeMimeType, QByteArray());
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction);
}

bool TAlbumTree::Accepts(QDropEvent* event) const
{
  // Nodes and photos may drop anywhere, while the image needs the consent of AcceptsImageAt; with
  // no callback set it is refused.
  if (event->mimeData()->hasFormat(NodeMimeType) || event->mimeData()->hasFormat(PhotosMimeType)) return true;
  return event->mimeData()->hasFormat(ImageMimeType) && AcceptsImageAt &&
         AcceptsImageAt(NodeAt(event->position().toPoint()));
}

void TAlbumTree::dragEnterEvent(QDragEnterEvent* event)
{
  if (Accepts(event)) event->acceptProposedAction();
  else event->ignore();
}

void TAlbumTree::dragMoveEvent(QDragMoveEvent* event)
{
  if (Accepts(event)) event->acceptProposedAction();
  else event->ignore();
}

void TAlbumTree::dropEvent(QDropEvent* event)
{
  const bool node = event->mimeData()->hasFormat(NodeMimeType);
  if (!Accepts(event) || (node && !Selected())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const QPoint pos = event->position().toPoint();
  TTreeNode* target = NodeAt(pos);
  // A drop below the last row counts as one on the last node. The result is null when the tree has
  // no album, which a node drop cannot meet, as its selected node lies in one.
  if (!target) target = LastNode();
  if (node) emit NodeDropped(target, pos);
  else if (!target) return;
  else if (event->mimeData()->hasFormat(PhotosMimeType)) emit PhotosDropped(target, pos);
  else emit ImageDropped(target, pos);
}

} // namespace pv
