#pragma once
// A TDispatcher for programs without an event loop of their own: calls wait in a queue until
// the owner's thread runs them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "burner/dispatcher.h"

namespace pv {

class TQueueDispatcher : public TDispatcher {
 public:
  void Post(std::function<void()> Call) override
  {
    {
      std::lock_guard lock(FLock);
      FCalls.push_back(std::move(Call));
    }
    FPosted.notify_one();
  }

  // Runs the queued calls, waiting up to Timeout for the first; false when none came.
  bool RunPending(std::chrono::milliseconds Timeout)
  {
    std::unique_lock lock(FLock);
    if (!FPosted.wait_for(lock, Timeout, [this] { return !FCalls.empty(); })) return false;
    while (!FCalls.empty()) {
      std::function<void()> call = std::move(FCalls.front());
      FCalls.pop_front();
      lock.unlock();
      call();
      lock.lock();
    }
    return true;
  }

 private:
  std::mutex FLock;
  std::condition_variable FPosted;
  std::deque<std::function<void()>> FCalls;
};

} // namespace pv
