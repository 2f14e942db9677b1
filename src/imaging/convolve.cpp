/*
 * Filters the inner pixels by summing weighted neighbours per channel from an unchanged copy, then
 * dividing and clamping.
 */
#include "imaging/convolve.h"

#include <algorithm>
#include <stdexcept>

namespace pv {

void Convolve5x5(const std::array<std::int32_t, 25>& kernel, std::uint16_t divisor, TBitmap32& bitmap)
{
  if (divisor == 0) throw std::invalid_argument("convolution divisor is 0");
  const int width = bitmap.Width(), height = bitmap.Height();
  // No pixel of such a bitmap has two neighbours on every side, so it stays as it is, alpha
  // included.
  if (width < 5 || height < 5) return;
  // Neighbours are read from a copy, never from pixels already rewritten.
  const TBitmap32 source = bitmap;
  for (int y = 2; y < height - 2; ++y) {
    TColor32* out = bitmap.ScanLine(y);
    for (int x = 2; x < width - 2; ++x) {
      // 64-bit sums: 25 full-range weights times 255 would overflow 32 bits.
      std::int64_t sum[3] = {0, 0, 0};
      for (int r = 0; r < 5; ++r) {
        const TColor32* line = source.ScanLine(y - 2 + r) + (x - 2);
        for (int c = 0; c < 5; ++c) {
          const std::int64_t k = kernel[std::size_t(5 * r + c)];
          sum[0] += k * RedComponent(line[c]);
          sum[1] += k * GreenComponent(line[c]);
          sum[2] += k * BlueComponent(line[c]);
        }
      }
      // divisor widens to signed 64 bits, so negative sums stay negative: -705 / 10 gives -70,
      // which clamps to 0, and 2600 / 10 gives 260, which clamps to 255.
      auto channel = [&](std::int64_t s) { return std::uint8_t(std::clamp<std::int64_t>(s / divisor, 0, 255)); };
      out[x] = ARGB(255, channel(sum[0]), channel(sum[1]), channel(sum[2]));
    }
  }
}

} // namespace pv
