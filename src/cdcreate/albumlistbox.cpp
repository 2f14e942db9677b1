/*
 * Shows albums as two-column rows and lets the user drag a row onto another such list of the same
 * window, or within its own. Each row keeps its album as a raw pointer in the item's user data, so
 * an album must outlive its rows. A drag carries an empty marker of a private type, not the album.
 * The drop handler checks the marker and the source list and then emits ItemDropped without
 * changing either list: the receiver of the signal does the move, taking the source's current item
 * as the dragged one.
 */
#include "cdcreate/albumlistbox.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QStyledItemDelegate>

#include "cdcreate/space.h"
#include "widgets/storedtext.h"

namespace pv {

namespace {

const char* const AlbumMimeType = "application/x-pictorvale-cd-album";

// A tree view measures its rows without the columns' widths, so a wrapped name would keep one
// line: the delegate measures the name at its column's width.
class TWrappingDelegate : public QStyledItemDelegate {
public:
  explicit TWrappingDelegate(QTreeView* view) : QStyledItemDelegate(view), FView(view) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QStyleOptionViewItem measured = option;
    // The base class wraps the text at the width of this rect, so the width decides how many lines
    // the hint allows for.
    measured.rect = QRect(0, 0, FView->columnWidth(index.column()), option.fontMetrics.height());
    return QStyledItemDelegate::sizeHint(measured, index);
  }

private:
  QTreeView* FView;
};

} // namespace

TAlbumListBox::TAlbumListBox(QWidget* parent) : QTreeWidget(parent)
{
  setColumnCount(2);
  setHeaderLabels({"Album Name", "Size (MB)"});
  header()->setSectionsClickable(false);
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(60);
  // The name takes what the size column leaves, so both columns stay in view.
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  header()->resizeSection(1, 100);
  // A long album name wraps onto more lines rather than being cut off; the rows are measured
  // again whenever the name column changes width.
  setWordWrap(true);
  // With uniform heights the view would give every row the height of the first one.
  setUniformRowHeights(false);
  setItemDelegate(new TWrappingDelegate(this));
  connect(header(), &QHeaderView::sectionResized, this, [this](int column) {
    // The layout is deferred to the event loop, so a run of width changes costs one pass rather
    // than one for each change.
    if (column == 0) scheduleDelayedItemsLayout();
  });
  headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
}

void TAlbumListBox::AddAlbum(TAlbum* album)
{
  auto* item = new QTreeWidgetItem(this);
  item->setText(0, StoredQText(album->Title));
  item->setToolTip(0, item->text(0));
  item->setText(1, QString::fromStdString(MegabytesText(album->Sectors()) + " MB"));
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  // Stored as an integer that QVariant can hold; AlbumAt casts it back.
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(album)));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
}

TAlbum* TAlbumListBox::AlbumAt(int row) const
{
  const QTreeWidgetItem* item = topLevelItem(row);
  // topLevelItem gives null for a row out of range, -1 included, and the caller then gets a null
  // album.
  return item ? reinterpret_cast<TAlbum*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

std::vector<TAlbum*> TAlbumListBox::Albums() const
{
  std::vector<TAlbum*> albums;
  for (int row = 0; row < topLevelItemCount(); ++row) albums.push_back(AlbumAt(row));
  return albums;
}

void TAlbumListBox::startDrag(Qt::DropActions)
{
  if (!currentItem()) return;
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(AlbumMimeType, QByteArray());
  drag->setMimeData(mime);
  // Blocks until the drop. The result is not used, as the receiver of ItemDropped removes the row
  // itself; the base class's startDrag would delete it a second time.
  drag->exec(Qt::MoveAction);
}

bool TAlbumListBox::Accepts(const QDropEvent* event) const
{
  // A drag from another program has no source widget: the cast gives null and the drag is refused.
  const auto* source = qobject_cast<const TAlbumListBox*>(event->source());
  return source && source->window() == window() && event->mimeData()->hasFormat(AlbumMimeType);
}

void TAlbumListBox::dragEnterEvent(QDragEnterEvent* event)
{
  if (Accepts(event)) event->acceptProposedAction();
  else event->ignore();
}

void TAlbumListBox::dragMoveEvent(QDragMoveEvent* event)
{
  if (Accepts(event)) event->acceptProposedAction();
  else event->ignore();
}

void TAlbumListBox::dropEvent(QDropEvent* event)
{
  if (!Accepts(event)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const QModelIndex at = indexAt(event->position().toPoint());
  // The cast relies on Accepts having checked the type of the source, which may be this list
  // itself.
  emit ItemDropped(static_cast<TAlbumListBox*>(event->source()), at.isValid() ? at.row() : -1);
}

} // namespace pv
