// Small synthetic pictures shared by the imaging tests.
#pragma once

#include "imaging/bitmap32.h"

namespace pv {

// Smooth colour gradient with a little texture, opaque.
inline TBitmap32 GradientImage(int width, int height)
{
  TBitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y, ARGB(255, std::uint8_t(x * 255 / std::max(width - 1, 1)),
                            std::uint8_t(y * 255 / std::max(height - 1, 1)), std::uint8_t((x + y) % 7 * 20)));
  return b;
}

// Every pixel different, so moved pixels are easy to trace.
inline TBitmap32 NumberedImage(int width, int height)
{
  TBitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, 0xFF000000u | std::uint32_t(y * width + x));
  return b;
}

} // namespace pv
