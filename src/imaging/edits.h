// Picture edits of the editor. Each reads src and writes dst (reusing dst's pixel memory when
// the size fits); src and dst may be the same bitmap.
#pragma once

#include "imaging/bitmap32.h"

namespace pv {

// dst(x, y) := src(W - 1 - x, y).
void FlipHorizontal(const TBitmap32& src, TBitmap32& dst);
// dst(x, y) := src(x, H - 1 - y).
void FlipVertical(const TBitmap32& src, TBitmap32& dst);

enum TQuarterTurn {
  qtLeft,   // counter-clockwise: dst(y, W - 1 - x) := src(x, y)
  qtRight,  // clockwise: dst(H - 1 - y, x) := src(x, y)
};
// dst becomes H wide and W high.
void RotateQuarter(const TBitmap32& src, TBitmap32& dst, TQuarterTurn turn);

// Turns src about its centre by angle degrees (positive turns counter-clockwise on screen) into
// dst of the same size, nearest pixel in 12-bit fixed point; what falls outside src is opaque
// black, so the corners are cut off.
void RotateFine(const TBitmap32& src, TBitmap32& dst, double angle);

// A crop frame in bitmap pixels, as the rubber band leaves it: possibly inverted.
struct TFloatRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The pixels a frame selects in a bitmap of width x height: edges ordered and rounded to the
// nearest integers, then clipped to the bitmap. Empty when nothing is selected.
TRect CropBounds(const TFloatRect& frame, int width, int height);

// dst := the pixels of src inside r. Throws std::invalid_argument for a rectangle that is empty
// or reaches outside src.
void Crop(const TBitmap32& src, const TRect& r, TBitmap32& dst);

} // namespace pv
