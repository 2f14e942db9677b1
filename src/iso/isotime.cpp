#include "iso/isotime.h"

#include <cstdio>

#include "platform/localtime.h"

namespace pv {

TIsoDateTime FileDateOf(std::time_t t)
{
  const std::tm local = LocalTimeOf(t);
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
  // Division truncates toward zero, as the bias of a zone like -3:30 must.
  return -StandardBiasMinutes() / 15;
}

std::string DescriptorDate(const TIsoDateTime& date)
{
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", date.Year % 10000, date.Month % 100,
                date.Day % 100, date.Hour % 100, date.Minute % 100, date.Second % 100, date.Millisecond % 1000);
  return std::string(text, 16);
}

} // namespace pv
