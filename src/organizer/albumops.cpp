// The album operations of the main window: photos removed, moved and copied.
#include <QSet>

#include "organizer/albumtree.h"
#include "organizer/mainform.h"
#include "organizer/quietfiles.h"
#include "platform/files.h"

namespace pv {

namespace {

// The index in album where photos go: before the first of before and its followers that is not
// among them, else the end.
int InsertionIndex(TTreeNode* album, TTreeNode* before, const QSet<TTreeNode*>& photos)
{
  int at = before ? album->indexOfChild(before) : -1;
  if (at < 0) return album->childCount();
  while (at < album->childCount() && photos.contains(album->Child(at))) ++at;
  return at;
}

} // namespace

void TMainForm::RemovePhotos(const QList<TTreeNode*>& photos, bool eraseImages)
{
  if (photos.isEmpty()) return;
  for (TTreeNode* node : photos) {
    const std::string& imageFile = node->Photo()->ImageFile;
    if (eraseImages) RemoveFile(JoinStoredName(FImageDir, imageFile));
    RemoveFile(JoinStoredName(FThumbDir, imageFile));
    // Out of the tree first: the tree may measure its rows while a node is being destroyed.
    node->parent()->removeChild(node);
    delete node;
  }
  AlbumsEdited();
}

void TMainForm::MovePhotos(const QList<TTreeNode*>& photos, TTreeNode* album, TTreeNode* before)
{
  if (photos.isEmpty()) return;
  album->Populate();
  const QSet<TTreeNode*> moved(photos.begin(), photos.end());
  // The place is found before the photos leave: it is the node there that stays.
  const int at = InsertionIndex(album, before, moved);
  TTreeNode* stay = at < album->childCount() ? album->Child(at) : nullptr;
  QList<QTreeWidgetItem*> nodes;
  for (TTreeNode* node : photos) {
    node->parent()->removeChild(node);
    nodes << node;
  }
  album->insertChildren(stay ? album->indexOfChild(stay) : album->childCount(), nodes);
  AlbumsEdited();
}

QList<TTreeNode*> TMainForm::CopyPhotos(const QList<TTreeNode*>& photos, TTreeNode* album, TTreeNode* before)
{
  QList<TTreeNode*> copies;
  if (photos.isEmpty()) return copies;
  album->Populate();
  QList<QTreeWidgetItem*> nodes;
  for (TTreeNode* node : photos) {
    auto photo = std::make_unique<TPhoto>(*node->Photo());
    const std::string oldName = photo->ImageFile;
    photo->ImageFile = BareName(NewImageName());
    CopyFileOver(JoinStoredName(FImageDir, oldName), JoinStoredName(FImageDir, photo->ImageFile));
    CopyFileOver(JoinStoredName(FThumbDir, oldName), JoinStoredName(FThumbDir, photo->ImageFile));
    auto* copy = new TTreeNode(std::move(photo));
    copies << copy;
    nodes << copy;
  }
  album->insertChildren(InsertionIndex(album, before, {}), nodes);
  AlbumsEdited();
  return copies;
}

} // namespace pv
