#pragma once
// Keys shared by both programs' windows.
#include <QKeySequence>
#include <QList>

namespace pv {

// The platform's full-screen keys, and F11 on every platform, as users of photo viewers expect.
QList<QKeySequence> FullScreenKeys();

} // namespace pv
