/*
 * Mirrors the children of one tree node by relaying the tree model's row signals, and fetches
 * thumbnails only as they are painted. A request for a decoration is answered from FCache, or with
 * the blank frame while the loader is asked for the file; its callback posts the image back to
 * this object, where Arrived caches it and has the rows repainted. FWaiting holds the keys still
 * unanswered: it keeps repaints from asking twice, and taking a key out makes a late image be
 * ignored.
 */
#include "organizer/gridmodel.h"

#include <QPainter>

#include "organizer/albumtree.h"
#include "organizer/thumbloader.h"
#include "platform/files.h"

namespace pv {

namespace {

// Requests beyond this many wait for nothing: a screen holds far fewer photos.
constexpr std::size_t MaxWaiting = 256;

QByteArray KeyOf(const std::string& imageFile)
{
  return QByteArray::fromStdString(imageFile);
}

} // namespace

TPhotoGridModel::TPhotoGridModel(TAlbumTree* tree, QObject* parent)
    : QAbstractListModel(parent), FTree(tree), FBlank(ThumbBox), FCache(CacheSize)
{
  FBlank.fill(Qt::transparent);
  {
    QPainter painter(&FBlank);
    painter.setPen(QColor(0xD0, 0xD0, 0xD0));
    painter.drawRect(FBlank.rect().adjusted(0, 0, -1, -1));
  }
  // The callback only posts, so FCache and FWaiting are touched in this object's thread alone and
  // need no lock. Qt discards a posted call if the model is destroyed first.
  FLoader = std::make_unique<TThumbLoader>(ThumbBox, MaxWaiting, [this](const QByteArray& key, const QImage& image) {
    QMetaObject::invokeMethod(this, [this, key, image] { Arrived(key, image); }, Qt::QueuedConnection);
  });
  Follow();
}

TPhotoGridModel::~TPhotoGridModel() = default;

void TPhotoGridModel::Follow()
{
  QAbstractItemModel* tree = FTree->model();
  connect(tree, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex& parent, int first, int last) {
    if (!IsAlbum(parent)) return;
    FInserting = true;
    beginInsertRows({}, first, last);
  });
  // This signal comes for other parents too; the flag shows whether a begin was passed on, since
  // an end without one would upset the views.
  connect(tree, &QAbstractItemModel::rowsInserted, this, [this] {
    if (std::exchange(FInserting, false)) endInsertRows();
  });
  connect(tree, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex& parent, int first, int last) {
    if (IsAlbum(parent)) {
      FRemoving = true;
      beginRemoveRows({}, first, last);
    } else if (FAlbum && !parent.isValid() && FAlbumIndex.row() >= first && FAlbumIndex.row() <= last) {
      // Done while the node is still in the tree, before the pointer can go stale. With the album
      // at row 3, removing rows 2 to 4 lands here; removing rows 0 to 1 does not, and the
      // persistent index moves to row 1 by itself.
      SetAlbum(nullptr);  // the album itself leaves the tree
    }
  });
  connect(tree, &QAbstractItemModel::rowsRemoved, this, [this] {
    if (std::exchange(FRemoving, false)) endRemoveRows();
  });
  connect(tree, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (IsAlbum(topLeft.parent())) emit dataChanged(index(topLeft.row()), index(bottomRight.row()));
  });
  connect(tree, &QAbstractItemModel::modelAboutToBeReset, this, [this] { SetAlbum(nullptr); });
}

bool TPhotoGridModel::IsAlbum(const QModelIndex& treeIndex) const
{
  return FAlbum && FAlbumIndex.isValid() && treeIndex == FAlbumIndex;
}

void TPhotoGridModel::SetThumbDir(const std::string& folder)
{
  beginResetModel();
  FThumbDir = folder;
  FCache.clear();
  FLoader->Clear();
  FWaiting.clear();
  endResetModel();
}

void TPhotoGridModel::SetAlbum(TTreeNode* album)
{
  if (album == FAlbum) return;
  // Before FAlbum changes, so that rows this may add to the tree are not passed on as inserts in
  // the middle of the reset.
  if (album) album->Populate();
  beginResetModel();
  FAlbum = album;
  FAlbumIndex = album ? FTree->IndexOf(album) : QModelIndex();
  // The other album's thumbnails still wanted are not.
  for (const QByteArray& key : FLoader->Clear()) FWaiting.remove(key);
  endResetModel();
}

TTreeNode* TPhotoGridModel::NodeAt(int row) const
{
  return FAlbum && row >= 0 && row < FAlbum->childCount() ? FAlbum->Child(row) : nullptr;
}

int TPhotoGridModel::RowOf(const TTreeNode* node) const
{
  return FAlbum && node && node->parent() == FAlbum ? FAlbum->indexOfChild(const_cast<TTreeNode*>(node)) : -1;
}

void TPhotoGridModel::ForgetThumbnail(const std::string& imageFile)
{
  FCache.remove(KeyOf(imageFile));
  // Several rows can show the same file, so the search does not stop at the first match.
  for (int row = 0; row < rowCount(); ++row)
    if (NodeAt(row)->Photo()->ImageFile == imageFile) emit dataChanged(index(row), index(row), {Qt::DecorationRole});
}

int TPhotoGridModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() || !FAlbum ? 0 : FAlbum->childCount();
}

QVariant TPhotoGridModel::data(const QModelIndex& index, int role) const
{
  const TTreeNode* node = NodeAt(index.row());
  if (!node) return {};
  if (role == Qt::DecorationRole) return Thumbnail(node);
  // The caption and its tooltip as the tree has them.
  return node->data(0, role);
}

Qt::ItemFlags TPhotoGridModel::flags(const QModelIndex& index) const
{
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QPixmap TPhotoGridModel::Thumbnail(const TTreeNode* photo) const
{
  const QByteArray key = KeyOf(photo->Photo()->ImageFile);
  if (const QPixmap* cached = FCache.object(key)) return *cached;
  if (!FWaiting.contains(key)) {
    FWaiting.insert(key);
    // The request may push out another one, whose key comes back here; unless it left FWaiting,
    // that photo would keep its blank frame and never be asked for again.
    if (const auto dropped = FLoader->Request(key, JoinStoredName(FThumbDir, photo->Photo()->ImageFile)))
      FWaiting.remove(*dropped);
  }
  return FBlank;
}

void TPhotoGridModel::Arrived(const QByteArray& key, const QImage& image)
{
  // One dropped by SetThumbDir or SetAlbum meanwhile is not wanted any more.
  if (!FWaiting.remove(key)) return;
  // A thumbnail that cannot be read keeps its blank frame, without asking again.
  FCache.insert(key, new QPixmap(image.isNull() ? FBlank : QPixmap::fromImage(image)));
  const std::string imageFile = key.toStdString();
  for (int row = 0; row < rowCount(); ++row)
    if (NodeAt(row)->Photo()->ImageFile == imageFile) emit dataChanged(index(row), index(row), {Qt::DecorationRole});
}

} // namespace pv
