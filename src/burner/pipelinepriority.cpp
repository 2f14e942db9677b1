#include "burner/pipelinepriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void SetCurrentThreadPriority(TThreadPriority Priority)
{
  // Linux gives each thread its own nice value.
  static const int nice[] = {19, 10, 5, 0, -10};
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice[Priority]);
}
