#include "burner/pipelinepriority.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace pv {

bool SetCurrentThreadPriority(TThreadPriority Priority)
{
#ifdef _WIN32
  static const int levels[] = {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                               THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_TIME_CRITICAL};
  return SetThreadPriority(GetCurrentThread(), levels[Priority]) != 0;
#else
  // Linux gives each thread its own nice value. The steps stay small: they only have to put
  // the reader behind the writer, and a nice value of 19 would starve it behind any busy
  // process of the machine.
  static const int nice[] = {5, 2, 1, 0, -10};
  return setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice[Priority]) == 0;
#endif
}

} // namespace pv
