// Small synthetic pictures shared by the imaging tests.
#pragma once

#include <algorithm>
#include <cstdlib>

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

// How far two pictures are apart per colour channel, for pictures that went through JPEG
// compression: the mean and the largest difference. Pictures of different sizes are as far
// apart as can be.
struct TDifference {
  double Mean = 255;
  int Max = 255;
};

inline TDifference Difference(const TBitmap32& a, const TBitmap32& b)
{
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelCount() == 0) return {};
  double sum = 0;
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(int((a.Pixel(x, y) >> shift) & 0xFF) - int((b.Pixel(x, y) >> shift) & 0xFF));
        sum += d;
        worst = std::max(worst, d);
      }
  return {sum / (3.0 * double(a.PixelCount())), worst};
}

} // namespace pv
