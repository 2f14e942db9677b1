#pragma once
// How the write thread hands its events to the thread that started the write: the GUI posts
// them as queued calls, pvdisc and the tests run them from their own loop.
#include <functional>

namespace pv {

class TDispatcher {
 public:
  virtual ~TDispatcher() = default;
  // Runs Call later on the owner's thread; may be called from any thread.
  virtual void Post(std::function<void()> Call) = 0;
};

} // namespace pv
