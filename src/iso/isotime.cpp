#include "iso/isotime.h"

#include <cstdio>

namespace pv {

TIsoDateTime FileDateOf(std::time_t t)
{
  std::tm local{};
  localtime_r(&t, &local);
  TIsoDateTime date;
  date.Year = local.tm_year + 1900;
  date.Month = local.tm_mon + 1;
  date.Day = local.tm_mday;
  date.Hour = local.tm_hour;
  date.Minute = local.tm_min;
  date.Second = local.tm_sec / 2 * 2;
  return date;
}

int StandardTimeZoneOffset()
{
  tzset();
  // timezone is seconds west of GMT without daylight saving, as Windows' Bias is minutes.
  const long bias = timezone / 60;
  return static_cast<int>(-bias / 15);
}

std::string DescriptorDate(const TIsoDateTime& date)
{
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", date.Year % 10000, date.Month % 100,
                date.Day % 100, date.Hour % 100, date.Minute % 100, date.Second % 100, date.Millisecond % 1000);
  return std::string(text, 16);
}

} // namespace pv
