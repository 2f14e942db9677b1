#pragma once
// Shared by the GUI test programs: the browser is never started; the last URL the program
// asked to open is kept for the tests instead.
#include <QUrl>

namespace pv {

QUrl LastOpenedUrl();
void ForgetOpenedUrl();

} // namespace pv
