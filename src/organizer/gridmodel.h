#pragma once
// The photos of one album of the tree as a flat list for the grid: row i is the album's i-th
// photo node, and the model follows the tree's changes of that album. Thumbnails come from the
// Thumbs folder, read on a worker thread and kept in a bounded cache; a photo shows a blank
// frame until its thumbnail arrives.
#include <memory>
#include <string>

#include <QAbstractListModel>
#include <QCache>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QSet>

namespace pv {

class TAlbumTree;
class TThumbLoader;
class TTreeNode;

class TPhotoGridModel : public QAbstractListModel {
  Q_OBJECT
public:
  // The box a thumbnail is shown in, and how many thumbnails are kept.
  static constexpr QSize ThumbBox{120, 120};
  static constexpr int CacheSize = 600;

  explicit TPhotoGridModel(TAlbumTree* tree, QObject* parent = nullptr);
  ~TPhotoGridModel() override;

  // The folder the thumbnails are read from; what was read before is forgotten.
  void SetThumbDir(const std::string& folder);
  // The album whose photos are shown (its photos get their nodes now); null shows none.
  void SetAlbum(TTreeNode* album);
  TTreeNode* Album() const { return FAlbum; }
  TTreeNode* NodeAt(int row) const;
  // The row of a photo of the album; -1 for any other node.
  int RowOf(const TTreeNode* node) const;
  // The thumbnail of imageFile changed on disk: it is read again when next shown.
  void ForgetThumbnail(const std::string& imageFile);
  // Thumbnails asked for and not yet arrived.
  int ThumbnailsWaiting() const { return FWaiting.size(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  void Arrived(const QByteArray& key, const QImage& image);
  QPixmap Thumbnail(const TTreeNode* photo) const;
  bool IsAlbum(const QModelIndex& treeIndex) const;
  void Follow();

  TAlbumTree* FTree;
  TTreeNode* FAlbum = nullptr;
  QPersistentModelIndex FAlbumIndex;
  std::string FThumbDir;
  // A change of the tree's rows under way that the grid passes on.
  bool FInserting = false;
  bool FRemoving = false;
  QPixmap FBlank;
  mutable QCache<QByteArray, QPixmap> FCache;
  mutable QSet<QByteArray> FWaiting;
  // Last: its thread ends before anything it reports to goes.
  std::unique_ptr<TThumbLoader> FLoader;
};

} // namespace pv
