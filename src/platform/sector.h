#pragma once
// Disc space and image sizes are counted in 2048-byte sectors.
#include <cstdint>

namespace pv {

inline constexpr int64_t SectorSize = 2048;

// Whole sectors that hold bytes, rounded up.
constexpr int64_t SectorsFor(int64_t bytes) { return (bytes + SectorSize - 1) / SectorSize; }

} // namespace pv
