#pragma once
// Hints are written "short|long": the short part is the tool tip, the long part the status tip.
#include <QString>

class QAction;
class QWidget;

namespace pv {

void SetHint(QWidget* widget, const QString& hint);
void SetHint(QAction* action, const QString& hint);

} // namespace pv
