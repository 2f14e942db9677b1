// 32-bit ARGB bitmap: one 32-bit word per pixel, alpha in bits 24-31, red 16-23, green 8-15,
// blue 0-7, rows top to bottom without padding. On a little-endian machine this is exactly
// QImage::Format_ARGB32, so the GUI can wrap Bits() without copying.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pv {

// Byte-wise pixel code (JPEG rows as B, G, R, A) relies on this.
static_assert(std::endian::native == std::endian::little, "TBitmap32 assumes a little-endian machine");

// Window-system colour, 0x00BBGGRR.
using TColor = std::uint32_t;
// Pixel value, 0xAARRGGBB.
using TColor32 = std::uint32_t;

// Largest bitmap we allocate (256 megapixels, 1 GiB); bigger requests are refused.
inline constexpr std::int64_t MaxBitmapPixels = std::int64_t(256) * 1024 * 1024;

constexpr TColor32 Color32(TColor c, std::uint8_t alpha = 255)
{
  return (TColor32(alpha) << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr std::uint8_t AlphaComponent(TColor32 c) { return std::uint8_t(c >> 24); }
constexpr std::uint8_t RedComponent(TColor32 c) { return std::uint8_t(c >> 16); }
constexpr std::uint8_t GreenComponent(TColor32 c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t BlueComponent(TColor32 c) { return std::uint8_t(c); }
constexpr TColor32 ARGB(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | b;
}

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom exclusive
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};

class TBitmap32 {
public:
  TBitmap32() = default;
  TBitmap32(int width, int height) { SetSize(width, height); }
  TBitmap32(const TBitmap32& other);
  TBitmap32& operator=(const TBitmap32& other);
  TBitmap32(TBitmap32&& other) noexcept;
  TBitmap32& operator=(TBitmap32&& other) noexcept;

  // Resizes; the pixels are left undefined unless the size is unchanged. A size of 0 in either
  // direction empties the bitmap. Throws std::length_error over MaxBitmapPixels and
  // std::invalid_argument for a negative size.
  void SetSize(int width, int height);
  void Delete() { SetSize(0, 0); }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  int BytesPerLine() const { return FWidth * 4; }
  std::size_t PixelCount() const { return std::size_t(FWidth) * std::size_t(FHeight); }

  TColor32* Bits() { return FBits.get(); }
  const TColor32* Bits() const { return FBits.get(); }
  TColor32* ScanLine(int y) { return FBits.get() + std::size_t(y) * std::size_t(FWidth); }
  const TColor32* ScanLine(int y) const { return FBits.get() + std::size_t(y) * std::size_t(FWidth); }

  // Unchecked access; the caller keeps x and y inside the bitmap.
  TColor32 Pixel(int x, int y) const { return ScanLine(y)[x]; }
  void SetPixel(int x, int y, TColor32 c) { ScanLine(y)[x] = c; }

  void Clear(TColor32 c);
  // Writes c (no blending) over the rectangle, clipped to the bitmap.
  void FillRect(TRect r, TColor32 c);
  // Copies src opaquely with its top-left corner at (x, y), clipped to this bitmap.
  void Draw(int x, int y, const TBitmap32& src);

  bool operator==(const TBitmap32& other) const;

private:
  int FWidth = 0;
  int FHeight = 0;
  std::unique_ptr<TColor32[]> FBits;
};

} // namespace pv
