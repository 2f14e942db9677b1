#pragma once
// Hourglass for a long step on the user-interface thread; pending events run once before the
// step starts, so the window is drawn up to date while it waits.
#include <QApplication>

namespace pv {

class TBusyCursor {
public:
  TBusyCursor()
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
  }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace pv
