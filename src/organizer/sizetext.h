#pragma once
// The size text of the status bar.
#include <cstdint>
#include <string>

namespace pv {

// "%uKB" up to 1 MiB inclusive, "%uMB" above; both round down.
std::string SizeText(uint32_t bytes);

} // namespace pv
