#pragma once
// The help pages live in "help" beside the program and open in the user's browser.
#include <QString>

class QWidget;

namespace pv {

// <program folder>/help/index.html
QString HelpContentsPath();

// Opens the contents page; tells the user (over parent) when no browser could be started.
void ShowHelpContents(QWidget* parent);

} // namespace pv
