#include "imaging/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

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
  for (int t = 1; t < threads; ++t)
    helpers.emplace_back(body, int(std::int64_t(count) * t / threads), int(std::int64_t(count) * (t + 1) / threads));
  body(0, int(std::int64_t(count) / threads));
  for (auto& h : helpers) h.join();
}
