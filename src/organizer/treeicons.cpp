#include "organizer/treeicons.h"

#include <QApplication>
#include <QStyle>

namespace pv {

namespace {

QIcon MakeIcon(TTreeImage image)
{
  QStyle* style = QApplication::style();
  if (image == tiPhoto) return QIcon::fromTheme("image-x-generic", style->standardIcon(QStyle::SP_FileIcon));
  QIcon icon = style->standardIcon(QStyle::SP_DirClosedIcon);
  icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
  return icon;
}

} // namespace

QIcon TreeIcon(TTreeImage image)
{
  // Made once and shared by every node: a theme lookup and its pixmaps per node would cost
  // more time and memory than the node itself. They live as long as the program.
  static const QIcon* const album = new QIcon(MakeIcon(tiAlbum));
  static const QIcon* const photo = new QIcon(MakeIcon(tiPhoto));
  return image == tiPhoto ? *photo : *album;
}

} // namespace pv
