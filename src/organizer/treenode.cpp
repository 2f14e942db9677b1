#include "organizer/treenode.h"

#include "organizer/treeicons.h"
#include "widgets/storedtext.h"

namespace pv {

TTreeNode::TTreeNode(std::unique_ptr<TAlbum> album) : FAlbum(std::move(album))
{
  setText(0, StoredQText(FAlbum->Title));
  setIcon(0, TreeIcon(tiAlbum));
  // Albums are renamed in place; photo captions only through the properties dialog.
  setFlags(flags() | Qt::ItemIsEditable);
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

} // namespace pv
