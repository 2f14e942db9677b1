#pragma once
// A QImage over a TBitmap32's own pixels. Both lay pixels out as ARGB32, so nothing is copied;
// the image is read-only and valid only while the bitmap keeps its size and buffer.
#include <QImage>

#include "imaging/bitmap32.h"

namespace pv {

inline QImage BitmapImage(const TBitmap32& bitmap)
{
  if (bitmap.Empty()) return QImage();
  return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                bitmap.BytesPerLine(), QImage::Format_ARGB32);
}

} // namespace pv
