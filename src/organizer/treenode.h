#pragma once
// A node of the album tree. It owns what it carries: an album (top level, with an empty photo
// list) or one photo of that album (child). Deleting the node frees its object.
#include <memory>

#include <QTreeWidgetItem>

#include "model/album.h"

namespace pv {

class TTreeNode : public QTreeWidgetItem {
public:
  explicit TTreeNode(std::unique_ptr<TAlbum> album);
  explicit TTreeNode(std::unique_ptr<TPhoto> photo);

  bool IsPhoto() const { return FPhoto != nullptr; }
  TAlbum* Album() const { return FAlbum.get(); }
  TPhoto* Photo() const { return FPhoto.get(); }
  // The album node of this node: itself, or the parent of a photo.
  TTreeNode* AlbumNode();
  TTreeNode* Child(int index) const;

  // The whole name as the tooltip: a long one may be cut at the tree's edge.
  QVariant data(int column, int role) const override;

private:
  std::unique_ptr<TAlbum> FAlbum;
  std::unique_ptr<TPhoto> FPhoto;
};

} // namespace pv
