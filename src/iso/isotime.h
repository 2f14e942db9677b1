#pragma once
// Dates as the image records them: local calendar fields, and the time-zone offset in the
// 15-minute units of an ISO 9660 directory record.
#include <ctime>
#include <string>

namespace pv {

struct TIsoDateTime {
  // The default is the zero date of the original tools, 30 December 1899.
  int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  // The local time's offset from UTC at that moment (daylight saving applied), in 15-minute
  // units east of Greenwich: what readers take the fields back to UTC with.
  int Offset = 0;

  bool Set() const { return Year != 1899; }
};

// t in local time, in the 2-second resolution of a file date.
TIsoDateTime FileDateOf(std::time_t t);

// Standard offset from GMT (daylight saving not applied) in 15-minute units, east positive.
int StandardTimeZoneOffset();

// "yyyymmddhhnnss" and the hundredths of a second, then the offset byte: the 17 bytes of a
// volume descriptor date.
std::string DescriptorDate(const TIsoDateTime& date);

} // namespace pv
