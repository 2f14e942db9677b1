#pragma once
// Generated names of album and image files, as pure functions of a clock and a counter.
#include <ctime>
#include <functional>
#include <string>

namespace pv {

using TExists = std::function<bool(const std::string& name)>;

// "yyyymmddhhnnss.alb" for the local time now; when a file of that name exists, the next
// second that gives a free name.
std::string NextAlbumName(std::time_t now, const TExists& exists);

// "yyyymmdd" for the local time now.
std::string DayText(std::time_t now);

struct TImageName {
  std::string Name;  // e.g. "2026121500000.jpg"
  int Number = 0;    // the day's counter to store back as "Filenum"
};

// The day's next image name: number lastNum + 1 when lastDay is today, else 0, then onwards
// to the first number whose name is free.
TImageName NextImageName(const std::string& today, const std::string& lastDay, int lastNum,
                         const TExists& exists);

} // namespace pv
