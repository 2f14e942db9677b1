#include "organizer/treeicons.h"

#include "widgets/programicons.h"

namespace pv {

QIcon TreeIcon(TTreeImage image)
{
  if (image == tiPhoto) return ProgramIcon("photo");
  QIcon icon = ProgramIcon("album");
  icon.addPixmap(ProgramIcon("album-open").pixmap(16), QIcon::Selected);
  return icon;
}

} // namespace pv
