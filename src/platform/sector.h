#pragma once
// Disc space and image sizes are counted in 2048-byte sectors.
#include <cstdint>

namespace pv {

inline constexpr int64_t SectorSize = 2048;

} // namespace pv
