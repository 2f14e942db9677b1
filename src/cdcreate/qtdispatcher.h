#pragma once
// Runs the burner's events on the Qt event loop of the thread that made the dispatcher.
#include <QObject>

#include "burner/dispatcher.h"

namespace pv {

class TQtDispatcher : public TDispatcher {
public:
  TQtDispatcher();
  // The call is queued to an object that lives as long as the application, so it is never
  // dropped: the write thread waits for some of these calls to have run.
  void Post(std::function<void()> Call) override;

private:
  QObject* FTarget;
};

} // namespace pv
