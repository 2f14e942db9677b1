// 5 x 5 convolution of the colour channels, integer arithmetic only.
#pragma once

#include "imaging/bitmap32.h"

#include <array>
#include <cstdint>

namespace pv {

// Filters bitmap in place: every pixel at least two pixels from each edge gets, per colour
// channel, the kernel-weighted sum of its 5 x 5 neighbourhood (kernel row-major, top-left first)
// divided by divisor (truncating toward zero) and limited to 0..255, with alpha 255. The two
// outer rows and columns keep their values. Throws std::invalid_argument for divisor 0.
void Convolve5x5(const std::array<std::int32_t, 25>& kernel, std::uint16_t divisor, TBitmap32& bitmap);

} // namespace pv
