/*
 * Keeps the pixel buffer and its two dimensions in step: both dimensions are 0 exactly when there
 * is no buffer. Copying, the sizing constructor and Delete go through SetSize, which alone
 * allocates; moves hand the buffer over. FillRect and Draw clip first, then write row by row
 * through ScanLine.
 */
#include "imaging/bitmap32.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pv {

TBitmap32::TBitmap32(const TBitmap32& other)
{
  *this = other;
}

TBitmap32& TBitmap32::operator=(const TBitmap32& other)
{
  if (this != &other) {
    // If the allocation in here throws, this bitmap is left empty, its old pixels already gone.
    SetSize(other.FWidth, other.FHeight);
    if (!Empty()) std::memcpy(Bits(), other.Bits(), PixelCount() * sizeof(TColor32));
  }
  return *this;
}

TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : FWidth(other.FWidth), FHeight(other.FHeight), FBits(std::move(other.FBits))
{
  // The moved-from buffer pointer is now null, so the size must say empty too.
  other.FWidth = other.FHeight = 0;
}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept
{
  if (this != &other) {
    FBits = std::move(other.FBits);
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    other.FWidth = other.FHeight = 0;
  }
  return *this;
}

void TBitmap32::SetSize(int width, int height)
{
  if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
  if (width == 0 || height == 0) width = height = 0;
  if (width == FWidth && height == FHeight) return;
  // The product is taken in 64 bits, as two large ints would overflow.
  if (std::int64_t(width) * height > MaxBitmapPixels)
    throw std::length_error("bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels is too large");
  // A turned picture has as many pixels as before: its buffer serves again, unfaulted pages
  // of a fresh one cost more than the turn itself.
  if (FBits && std::int64_t(width) * height == std::int64_t(FWidth) * FHeight) {
    FWidth = width;
    FHeight = height;
    return;
  }
  // Drop the old pixels first so a resize never holds two buffers at once.
  FBits.reset();
  // Zeroed before the allocation, so a throwing new leaves a valid empty bitmap rather than a size
  // without pixels.
  FWidth = FHeight = 0;
  if (width == 0) return;
  FBits.reset(new TColor32[std::size_t(width) * std::size_t(height)]);
  FWidth = width;
  FHeight = height;
}

void TBitmap32::Clear(TColor32 c)
{
  std::fill_n(Bits(), PixelCount(), c);
}

void TBitmap32::FillRect(TRect r, TColor32 c)
{
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, FWidth);
  r.Bottom = std::min(r.Bottom, FHeight);
  if (r.Empty()) return;
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(ScanLine(y) + r.Left, ScanLine(y) + r.Right, c);
}

void TBitmap32::Draw(int x, int y, const TBitmap32& src)
{
  // With x = -3, a source 10 wide and a target 20 wide, left is 0 and right 7: 7 pixels are
  // copied, starting at source column left - x = 3.
  const int left = std::max(x, 0), right = std::min(x + src.FWidth, FWidth);
  const int top = std::max(y, 0), bottom = std::min(y + src.FHeight, FHeight);
  if (left >= right || top >= bottom) return;
  for (int row = top; row < bottom; ++row)
    std::memcpy(ScanLine(row) + left, src.ScanLine(row - y) + (left - x),
                std::size_t(right - left) * sizeof(TColor32));
}

bool TBitmap32::operator==(const TBitmap32& other) const
{
  return FWidth == other.FWidth && FHeight == other.FHeight &&
         (Empty() || std::memcmp(Bits(), other.Bits(), PixelCount() * sizeof(TColor32)) == 0);
}

} // namespace pv
