#include "imaging/prefault.h"

#include <cstdint>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pv {

TPrefault::TPrefault([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  // Page faults of smaller buffers cost too little to be worth a thread.
  constexpr std::size_t MinBytes = 16 << 20, Chunk = 2 << 20;
  if (bytes < MinBytes || std::thread::hardware_concurrency() < 2) return;
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (std::uintptr_t(data) + page - 1) & ~(page - 1);
  const std::uintptr_t last = (std::uintptr_t(data) + bytes) & ~(page - 1);
  try {
    FThread = std::thread([this, first, last] {
      // A kernel without the advice answers EINVAL at once; the buffer then maps on first write.
      for (std::uintptr_t p = first; p < last && !FStop.load(std::memory_order_relaxed); p += Chunk) {
        const std::uintptr_t end = p + Chunk < last ? p + Chunk : last;
        if (madvise(reinterpret_cast<void*>(p), end - p, MADV_POPULATE_WRITE) != 0) break;
      }
    });
  } catch (const std::system_error&) {
    // Only a speed-up: without a thread the pages map as they are written.
  }
#endif
}

TPrefault::~TPrefault()
{
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

} // namespace pv
