/*
 * Lists one album's photos as a grid of equal cells and turns clicks, keys and drops into signals,
 * leaving the albums themselves unchanged. Cells, selection and current photo are model rows,
 * turned into tree nodes by NodeAt and back by RowOf. ShowAlbum and SelectPhotos raise FShowing
 * while they move the current photo, so that currentChanged emits CurrentMoved just for the user's
 * own moves. A drag carries no photos: it stands for the selection, which whoever takes the drop
 * must ask for with SelectedPhotos.
 */
#include "organizer/photogrid.h"

#include <algorithm>

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "organizer/albumtree.h"
#include "organizer/captiondelegate.h"
#include "organizer/gridmodel.h"

namespace pv {

TPhotoGrid::TPhotoGrid(TPhotoGridModel* model, QWidget* parent) : QListView(parent), FModel(model)
{
  setViewMode(QListView::IconMode);
  // The model, not the view, keeps the order: icons are not placed freely.
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setWrapping(true);
  setIconSize(TPhotoGridModel::ThumbBox);
  const int line = fontMetrics().height();
  // A cell is the thumbnail plus 16 pixels across, and plus one caption line and 12 pixels down.
  setGridSize(QSize(TPhotoGridModel::ThumbBox.width() + 16, TPhotoGridModel::ThumbBox.height() + line + 12));
  setTextElideMode(Qt::ElideRight);
  // Every cell is alike: the view need not measure each of thousands of photos.
  setUniformItemSizes(true);
  setWordWrap(false);
  setSpacing(0);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setModel(model);
  setItemDelegate(new TCaptionDelegate(this, [model](const QModelIndex& index) { return model->NodeAt(index.row()); }));
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (TTreeNode* photo = FModel->NodeAt(index.row())) emit Opened(photo);
  });
}

void TPhotoGrid::ShowAlbum(TTreeNode* album, TTreeNode* photo)
{
  // Compared before SetAlbum, after which the model would name the new album.
  const bool other = album != FModel->Album();
  FModel->SetAlbum(album);
  const int row = FModel->RowOf(photo);
  // In the same album, a photo without a row or one already current changes nothing, so a
  // selection of several photos survives.
  if (!other && (row < 0 || currentIndex().row() == row)) return;
  FShowing = true;
  if (row >= 0) {
    setCurrentIndex(FModel->index(row));
    scrollTo(currentIndex());
  } else {
    clearSelection();
    scrollToTop();
  }
  FShowing = false;
}

std::vector<TTreeNode*> TPhotoGrid::SelectedPhotos() const
{
  QModelIndexList rows = selectionModel()->selectedIndexes();
  // The selection model promises no order, while callers rely on album order.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<TTreeNode*> photos;
  for (const QModelIndex& index : rows)
    if (TTreeNode* photo = FModel->NodeAt(index.row())) photos.push_back(photo);
  return photos;
}

void TPhotoGrid::SelectPhotos(const std::vector<TTreeNode*>& photos)
{
  FShowing = true;
  QItemSelection selection;
  for (TTreeNode* photo : photos) {
    const QModelIndex index = FModel->index(FModel->RowOf(photo));
    // A photo that the model does not list has no valid index and is left out.
    if (index.isValid()) selection.select(index, index);
  }
  // NoUpdate moves the current photo without touching the selection, which the next call replaces
  // as a whole. With no photos the selection is cleared and the current photo stays.
  if (!photos.empty()) selectionModel()->setCurrentIndex(FModel->index(FModel->RowOf(photos.front())), QItemSelectionModel::NoUpdate);
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  FShowing = false;
}

void TPhotoGrid::keyPressEvent(QKeyEvent* event)
{
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    if (TTreeNode* photo = FModel->NodeAt(currentIndex().row())) emit Opened(photo);
    return;
  }
  QListView::keyPressEvent(event);
}

void TPhotoGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
  QListView::currentChanged(current, previous);
  if (FShowing) return;
  if (TTreeNode* photo = FModel->NodeAt(current.row())) emit CurrentMoved(photo);
}

void TPhotoGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
  // Shift selects the photos from one end to the other in album order, as a run of text, not
  // the rectangle of cells between them. The rectangle comes from the first end to the second.
  const QModelIndex from = indexAt(rect.topLeft());
  const QModelIndex to = indexAt(rect.bottomRight());
  // A click within one cell, or a rectangle with an end in empty space, has no run to select and
  // is left to the list view.
  if (!from.isValid() || !to.isValid() || from == to) {
    QListView::setSelection(rect, command);
    return;
  }
  // The ends may come in either order. With four cells to a line, going from row 2 to row 9
  // selects rows 2 to 9, where the rectangle would take 1, 2, 5, 6, 9 and 10.
  const int first = std::min(from.row(), to.row());
  const int last = std::max(from.row(), to.row());
  selectionModel()->select(QItemSelection(FModel->index(first), FModel->index(last)), command);
}

void TPhotoGrid::startDrag(Qt::DropActions)
{
  if (SelectedPhotos().empty()) return;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  // The format name alone marks the drag as photos; the data stays empty.
  mime->setData(PhotosMimeType, QByteArray());
  drag->setMimeData(mime);
  const QVariant thumbnail = currentIndex().data(Qt::DecorationRole);
  if (thumbnail.canConvert<QPixmap>()) drag->setPixmap(thumbnail.value<QPixmap>().scaled(64, 64, Qt::KeepAspectRatio));
  // Runs until the drop or its cancelling. Qt deletes the drag object afterwards, and with it the
  // mime data.
  drag->exec(Qt::MoveAction);
}

bool TPhotoGrid::Accepts(const QDropEvent* event) const
{
  return event->mimeData()->hasFormat(PhotosMimeType);
}

void TPhotoGrid::dragEnterEvent(QDragEnterEvent* event)
{
  if (Accepts(event)) event->acceptProposedAction();
  else event->ignore();
}

void TPhotoGrid::dragMoveEvent(QDragMoveEvent* event)
{
  if (Accepts(event)) event->acceptProposedAction();
  else event->ignore();
}

void TPhotoGrid::dropEvent(QDropEvent* event)
{
  if (!Accepts(event)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The list view's own drop handling is not called, so nothing moves until the receiver of the
  // signal reorders the album. Empty space gives an invalid index, whose row is -1.
  emit Reordered(FModel->NodeAt(indexAt(event->position().toPoint()).row()));
}

} // namespace pv
