#include "burner/pipelinepriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pv {

bool SetCurrentThreadPriority(TThreadPriority Priority)
{
  // Linux gives each thread its own nice value. The steps stay small: they only have to put
  // the reader behind the writer, and a nice value of 19 would starve it behind any busy
  // process of the machine.
  static const int nice[] = {5, 2, 1, 0, -10};
  return setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice[Priority]) == 0;
}

} // namespace pv
