#include "imaging/parallel.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace pv {

void ParallelBands(int count, std::int64_t work, const std::function<void(int, int)>& body)
{
  // Below this a thread start costs more than it saves.
  constexpr std::int64_t MinWorkPerThread = 256 * 1024;
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = int(std::clamp<std::int64_t>(work / MinWorkPerThread, 1, std::min(cores, std::max(count, 1))));
  if (threads <= 1) {
    if (count > 0) body(0, count);
    return;
  }
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (int t = 1; t < threads; ++t) {
    const int first = int(std::int64_t(count) * t / threads), last = int(std::int64_t(count) * (t + 1) / threads);
    try {
      helpers.emplace_back(body, first, last);
    } catch (const std::system_error&) {
      body(first, last);  // no thread to be had: do the band here
    }
  }
  body(0, int(std::int64_t(count) / threads));
  for (auto& h : helpers) h.join();
}

} // namespace pv
