/*
 * Steps in where the base delegate prepares a row's style option, which both painting and size
 * hints use, so the substituted text is measured as well as drawn.
 */
#include "organizer/captiondelegate.h"

#include "organizer/treenode.h"

namespace pv {

TCaptionDelegate::TCaptionDelegate(QObject* parent, std::function<const TTreeNode*(const QModelIndex&)> nodeOf)
    : QStyledItemDelegate(parent), FNodeOf(std::move(nodeOf))
{
}

void TCaptionDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
  // Must run first: it fills in the text tested below.
  QStyledItemDelegate::initStyleOption(option, index);
  const TTreeNode* node = FNodeOf(index);
  if (!option->text.isEmpty() || !node || !node->IsPhoto()) return;
  option->text = QString::fromStdString(node->Photo()->ImageFile);
  option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
}

} // namespace pv
