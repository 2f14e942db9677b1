#include "organizer/treeicons.h"

#include <QApplication>
#include <QStyle>

namespace pv {

QIcon TreeIcon(TTreeImage image)
{
  QStyle* style = QApplication::style();
  if (image == tiPhoto) return QIcon::fromTheme("image-x-generic", style->standardIcon(QStyle::SP_FileIcon));
  QIcon icon = style->standardIcon(QStyle::SP_DirClosedIcon);
  icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
  return icon;
}

} // namespace pv
