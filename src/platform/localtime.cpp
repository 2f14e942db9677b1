#include "platform/localtime.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pv {

#ifdef _WIN32

std::tm LocalTimeOf(std::time_t t)
{
  // FILETIME counts 100 ns steps from 1601; time_t seconds from 1970.
  const ULONGLONG ticks = static_cast<ULONGLONG>(static_cast<long long>(t) * 10000000LL + 116444736000000000LL);
  const FILETIME fileTime{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, local{};
  std::tm result{};
  if (!FileTimeToSystemTime(&fileTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return result;
  result.tm_year = local.wYear - 1900;
  result.tm_mon = local.wMonth - 1;
  result.tm_mday = local.wDay;
  result.tm_hour = local.wHour;
  result.tm_min = local.wMinute;
  result.tm_sec = local.wSecond;
  result.tm_wday = local.wDayOfWeek;
  result.tm_isdst = -1;
  return result;
}

int StandardBiasMinutes()
{
  TIME_ZONE_INFORMATION zone{};
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  // Bias + StandardBias is the bias outside daylight saving; StandardBias is 0 in every zone
  // Windows ships, but a zone may set it.
  return static_cast<int>(zone.Bias + zone.StandardBias);
}

#else

std::tm LocalTimeOf(std::time_t t)
{
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

int StandardBiasMinutes()
{
  tzset();
  // timezone: seconds west of Greenwich, without daylight saving.
  return static_cast<int>(timezone / 60);
}

#endif

} // namespace pv
