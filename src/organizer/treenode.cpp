/*
 * Takes an album's photos through up to three stages: unread in a file, held in the album's list,
 * and owned by child nodes. ReadPhotos makes the first step and Populate the second. PhotoCount
 * and PhotoAt start the reading themselves and work with either the list or the nodes.
 */
#include "organizer/treenode.h"

#include <utility>

#include "organizer/treeicons.h"
#include "platform/files.h"
#include "widgets/storedtext.h"

namespace pv {

TTreeNode::TTreeNode(std::unique_ptr<TAlbum> album, std::string photosFile)
    : FAlbum(std::move(album)), FPhotosFile(std::move(photosFile))
{
  setText(0, StoredQText(FAlbum->Title));
  setIcon(0, TreeIcon(tiAlbum));
  // Albums are renamed in place; photo captions only through the properties dialog.
  setFlags(flags() | Qt::ItemIsEditable);
  // There are no child nodes yet, so the expander has to be forced for the user to be able to open
  // the album.
  if (FAlbum->Project.Count() > 0 || !FPhotosFile.empty()) setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

TTreeNode::TTreeNode(std::unique_ptr<TPhoto> photo) : FPhoto(std::move(photo))
{
  setText(0, StoredQText(FPhoto->Caption));
  setIcon(0, TreeIcon(tiPhoto));
}

TTreeNode* TTreeNode::AlbumNode()
{
  return IsPhoto() ? static_cast<TTreeNode*>(parent()) : this;
}

QVariant TTreeNode::data(int column, int role) const
{
  return QTreeWidgetItem::data(column, role == Qt::ToolTipRole ? int(Qt::DisplayRole) : role);
}

TTreeNode* TTreeNode::Child(int index) const
{
  return static_cast<TTreeNode*>(child(index));
}

bool TTreeNode::ReadPhotos()
{
  if (FPhotosFile.empty()) return true;
  if (!ReadStoredPhotos(FPhotosFile, *FAlbum)) return false;
  // Cleared only after success: a failed read keeps the name, and the next call tries again.
  FPhotosFile.clear();
  if (FAlbum->Project.Count() == 0) setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  return true;
}

bool TTreeNode::ReadStoredPhotos(const std::string& file, TAlbum& into)
{
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return false;
  // As at start: what comes before any damage is kept.
  TAlbum stored;
  stored.LoadFromBytes(bytes);
  into.Project.Name = stored.Project.Name;
  for (int i = 0; i < stored.Project.Count(); ++i) into.Project.Add(std::unique_ptr<TPhoto>(stored.Project.Photo(i)));
  // The photos now belong to into, so the temporary album must let go of them without deleting
  // them.
  stored.Project.Clear(false);
  return true;
}

void TTreeNode::Populate()
{
  if (IsPhoto()) return;
  ReadPhotos();
  TProject& photos = FAlbum->Project;
  if (photos.Count() == 0) return;
  QList<QTreeWidgetItem*> children;
  children.reserve(photos.Count());
  for (int i = 0; i < photos.Count(); ++i) children << new TTreeNode(std::unique_ptr<TPhoto>(photos.Photo(i)));
  photos.Clear(false);
  setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  // One insertion for all of them instead of one per photo.
  addChildren(children);
}

int TTreeNode::PhotoCount()
{
  if (IsPhoto()) return 0;
  ReadPhotos();
  // One of the two terms is zero: 12 photos count as 12 + 0 before Populate and 0 + 12 after it.
  return FAlbum->Project.Count() + childCount();
}

TPhoto* TTreeNode::PhotoAt(int index)
{
  ReadPhotos();
  return FAlbum->Project.Count() > 0 ? FAlbum->Project.Photo(index) : Child(index)->Photo();
}

} // namespace pv
