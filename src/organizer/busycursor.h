#pragma once
// Hourglass for a long step; pending events run once before the step starts.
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
