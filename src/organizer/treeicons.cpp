#include "organizer/treeicons.h"

#include "widgets/programicons.h"

namespace pv {

namespace {

QIcon MakeIcon(TTreeImage image)
{
  if (image == tiPhoto) return ProgramIcon("photo");
  QIcon icon = ProgramIcon("album");
  icon.addPixmap(ProgramIcon("album-open").pixmap(16), QIcon::Selected);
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
