#include "iso/isotime.h"

#include <cstdint>
#include <cstdio>

#include "platform/localtime.h"

namespace pv {

namespace {

// Days from 1 January 1970 to the given day of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

TIsoDateTime FileDateOf(std::time_t t)
{
  const std::tm local = LocalTimeOf(t);
  // The local fields read as UTC, less the moment itself: the offset in effect then.
  const long long asUtc = DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                        static_cast<unsigned>(local.tm_mday)) * 86400 +
                          local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  TIsoDateTime date;
  date.Offset = static_cast<int>((asUtc - static_cast<long long>(t)) / 900);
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
  return std::string(text, 16) + static_cast<char>(static_cast<int8_t>(date.Offset));
}

} // namespace pv
