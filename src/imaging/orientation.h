// How stored pixels are turned to stand upright: the eight EXIF orientations. Each is a
// horizontal flip (or none) followed by clockwise quarter turns, so orientations compose.
#pragma once

#include "imaging/bitmap32.h"

namespace pv {

enum TOrientation : int {
  orUpright = 1,
  orFlipHorizontal = 2,
  orRotate180 = 3,
  orFlipVertical = 4,
  orTranspose = 5,   // flip horizontally, then three quarter turns clockwise
  orRotate90 = 6,    // a quarter turn clockwise
  orTransverse = 7,  // flip horizontally, then a quarter turn clockwise
  orRotate270 = 8,
};

// The EXIF value as an orientation; values outside 1..8 count as upright.
TOrientation OrientationFromExif(int value);

// first, then second.
TOrientation ComposeOrientation(TOrientation first, TOrientation second);

// True when the orientation swaps width and height.
bool SwapsSides(TOrientation orientation);

// Turns bitmap in place so that pixels stored with this orientation stand upright.
void ApplyOrientation(TBitmap32& bitmap, TOrientation orientation);

} // namespace pv
