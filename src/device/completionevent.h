#pragma once
// The event a transport signals when it completes a request after its send entry returned.
// Every transport here completes before returning; an ASPI manager library may not.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pv {

class TCompletionEvent {
 public:
  TCompletionEvent();
  ~TCompletionEvent();
  TCompletionEvent(const TCompletionEvent&) = delete;
  TCompletionEvent& operator=(const TCompletionEvent&) = delete;

  void Signal();
  void Reset();
  // True when signalled within Ms milliseconds.
  bool Wait(int32_t Ms);
  // The 32-bit value for the request block's event field.
  uint32_t Handle() const;

 private:
#ifdef _WIN32
  void* FHandle;
#else
  std::mutex FMutex;
  std::condition_variable FCondition;
  bool FSignalled = false;
#endif
};

} // namespace pv
