#pragma once
// Local time and the time-zone bias, from the operating system. On Windows they come from the
// system's time-zone settings, not from the C runtime (whose TZ variable follows rules of its
// own and would give other dates than Explorer shows).
#include <ctime>

namespace pv {

// t as local calendar fields (year, month, day, hour, minute, second; daylight saving applied).
std::tm LocalTimeOf(std::time_t t);

// The standard bias in minutes: UTC = local standard time + bias (west of Greenwich positive).
// Daylight saving is not applied.
int StandardBiasMinutes();

} // namespace pv
