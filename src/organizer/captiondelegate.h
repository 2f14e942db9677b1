#pragma once
// Draws the rows of album and photo views: a photo without a caption shows its file name,
// greyed, rather than a blank row. The tree and the grid share it.
#include <functional>

#include <QStyledItemDelegate>

namespace pv {

class TTreeNode;

class TCaptionDelegate : public QStyledItemDelegate {
public:
  // nodeOf gives the node an index of the view's model shows.
  TCaptionDelegate(QObject* parent, std::function<const TTreeNode*(const QModelIndex&)> nodeOf);

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
  std::function<const TTreeNode*(const QModelIndex&)> FNodeOf;
};

} // namespace pv
