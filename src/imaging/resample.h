// Separable resampling of 32-bit bitmaps with 8-bit fixed-point weights.
#pragma once

#include "imaging/bitmap32.h"

namespace pv {

enum TStretchFilter {
  sfNearest,  // the source pixel under each target pixel's centre
  sfLinear,   // triangle filter, widened when shrinking so every source pixel counts
  sfLinear2,  // plain bilinear interpolation, never widened
  sfSpline,   // cubic B-spline, widened when shrinking
};

// Resamples the rectangle srcRect of src (clipped to src) into a new bitmap of dstWidth x dstHeight,
// all four channels alike. An empty source rectangle or target size gives an empty bitmap.
TBitmap32 Resample(const TBitmap32& src, TRect srcRect, int dstWidth, int dstHeight, TStretchFilter filter);

// A picture larger than boxWidth x boxHeight shrunk to fit it, its shape kept to the nearest pixel;
// one that fits already comes back as it is.
TBitmap32 ShrunkToFit(TBitmap32 picture, int boxWidth, int boxHeight, TStretchFilter filter);

} // namespace pv
