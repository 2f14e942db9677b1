#pragma once
// A node of the album tree. It owns what it carries: an album (top level) or one photo of that
// album (child). Deleting the node frees its object. So that a large collection opens quickly,
// an album's photos may stay in its file until they are first asked for, and they become child
// nodes only when first needed (the album opens, is shown or changes); until then the album's
// own list holds them. Its list is empty once it has child nodes.
#include <memory>
#include <string>

#include <QTreeWidgetItem>

#include "model/album.h"

namespace pv {

class TTreeNode : public QTreeWidgetItem {
public:
  // photosFile: the album file whose photos are still to be read, when album holds none yet.
  explicit TTreeNode(std::unique_ptr<TAlbum> album, std::string photosFile = {});
  explicit TTreeNode(std::unique_ptr<TPhoto> photo);

  bool IsPhoto() const { return FPhoto != nullptr; }
  TAlbum* Album() const { return FAlbum.get(); }
  TPhoto* Photo() const { return FPhoto.get(); }
  // The album node of this node: itself, or the parent of a photo.
  TTreeNode* AlbumNode();
  TTreeNode* Child(int index) const;

  // Reads an album's photos from its file into its list when they are not read yet; false
  // (to be tried again) when the file cannot be read.
  bool ReadPhotos();
  // The album file whose photos are still to be read; empty once they are.
  const std::string& UnreadFile() const { return FPhotosFile; }
  // Reads an album file's photos behind those of into, on any thread; false when the file
  // cannot be read.
  static bool ReadStoredPhotos(const std::string& file, TAlbum& into);
  // Moves the photos of an album's list into child nodes; nothing when they are there already.
  void Populate();
  // An album's photos, in their nodes or in its list (read first).
  int PhotoCount();
  TPhoto* PhotoAt(int index);

  // The whole name as the tooltip: a long one may be cut at the tree's edge.
  QVariant data(int column, int role) const override;

private:
  std::unique_ptr<TAlbum> FAlbum;
  std::unique_ptr<TPhoto> FPhoto;
  std::string FPhotosFile;
};

} // namespace pv
