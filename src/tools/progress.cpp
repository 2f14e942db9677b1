/*
 * Formats one text line from a byte count, a total and the elapsed time, keeping no state between
 * calls.
 */
#include "progress.h"

#include <algorithm>
#include <cstdio>

namespace pv {

std::string ProgressLine(int64_t Done, int64_t Total, double Seconds)
{
  constexpr int width = 30;
  // A total of zero or less counts as complete. The clamp keeps filled between 0 and 30, so
  // neither part of the bar gets a negative length.
  const double fraction = Total > 0 ? std::clamp(static_cast<double>(Done) / static_cast<double>(Total), 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(fraction * width);
  const double rate = Seconds > 0 ? static_cast<double>(Done) / Seconds : 0;
  char left[32] = "--:--";
  if (rate > 0) {
    const auto seconds = static_cast<long>(static_cast<double>(Total - Done) / rate + 0.5);
    std::snprintf(left, sizeof left, "%ld:%02ld", seconds / 60, seconds % 60);
  }
  char line[128];
  std::snprintf(line, sizeof line, "[%s%s] %3d%% %7.1f MB/s %7s left", std::string(static_cast<size_t>(filled), '#').c_str(),
                std::string(static_cast<size_t>(width - filled), ' ').c_str(), static_cast<int>(fraction * 100),
                rate / 1e6, left);
  return line;
}

} // namespace pv
