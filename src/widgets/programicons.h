#pragma once
// The programs' own icons, drawn for them as SVG in the resources: every command looks the
// same on every desktop, whatever icon theme it has.
#include <QIcon>

namespace pv {

// name is an icon's file name under ":/icons/" without ".svg".
QIcon ProgramIcon(const QString& name);

} // namespace pv
