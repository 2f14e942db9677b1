#include "device/completionevent.h"

#include <chrono>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pv {

#ifdef _WIN32

TCompletionEvent::TCompletionEvent() : FHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
TCompletionEvent::~TCompletionEvent() {
  if (FHandle) CloseHandle(FHandle);
}
void TCompletionEvent::Signal() { SetEvent(FHandle); }
void TCompletionEvent::Reset() { ResetEvent(FHandle); }
bool TCompletionEvent::Wait(int32_t Ms) { return WaitForSingleObject(FHandle, DWORD(Ms)) == WAIT_OBJECT_0; }
// Kernel handles fit in 32 bits even in 64-bit processes.
uint32_t TCompletionEvent::Handle() const { return uint32_t(reinterpret_cast<uintptr_t>(FHandle)); }

#else

TCompletionEvent::TCompletionEvent() = default;
TCompletionEvent::~TCompletionEvent() = default;

void TCompletionEvent::Signal() {
  std::lock_guard lock(FMutex);
  FSignalled = true;
  FCondition.notify_all();
}

void TCompletionEvent::Reset() {
  std::lock_guard lock(FMutex);
  FSignalled = false;
}

bool TCompletionEvent::Wait(int32_t Ms) {
  std::unique_lock lock(FMutex);
  return FCondition.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return FSignalled; });
}

// Nothing outside this process reads the field; any non-zero value marks "event attached".
uint32_t TCompletionEvent::Handle() const { return 1; }

#endif

} // namespace pv
