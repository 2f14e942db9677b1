#pragma once
// The progress line pvdisc shows on a terminal during long writes.
#include <cstdint>
#include <string>

namespace pv {

// "[#########           ]  45%   12.3 MB/s   0:42 left" for Done of Total bytes after Seconds.
std::string ProgressLine(int64_t Done, int64_t Total, double Seconds);

} // namespace pv
