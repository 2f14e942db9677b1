/*
 * Formats a clock value as local-time text and asks the caller's exists callback about one
 * candidate after another until a name is free. Names are only found here, not reserved.
 */
#include "platform/names.h"

#include <climits>
#include <cstdio>

#include "platform/localtime.h"

namespace pv {

namespace {

std::string FormatTime(std::time_t t, const char* format)
{
  const std::tm local = LocalTimeOf(t);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

} // namespace

std::string NextAlbumName(std::time_t now, const TExists& exists)
{
  for (;; ++now) {
    std::string name = FormatTime(now, "%Y%m%d%H%M%S") + ".alb";
    if (!exists(name)) return name;
  }
}

std::string DayText(std::time_t now)
{
  return FormatTime(now, "%Y%m%d");
}

TImageName NextImageName(const std::string& today, const std::string& lastDay, int lastNum,
                         const TExists& exists)
{
  // On the same day a lastNum of 4 starts the search at 5; a new day, a negative number or INT_MAX
  // starts it at 0.
  int n = (!lastDay.empty() && lastDay == today && lastNum >= 0 && lastNum < INT_MAX) ? lastNum + 1 : 0;
  for (;; ++n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%5.5d", n);
    std::string name = today + digits + ".jpg";
    if (!exists(name)) return {name, n};
  }
}

} // namespace pv
