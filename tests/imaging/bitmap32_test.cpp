/*
 * Checks TBitmap32 at its edges: bytes in memory, colour conversion, empty and refused sizes, copy
 * against move, and clipping. Each test builds its own tiny bitmaps and shares nothing, so they
 * can run in any order.
 */
#include "imaging/bitmap32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace pv {

TEST(Bitmap32, PixelLayoutMatchesArgb32InMemory)
{
  TBitmap32 b(2, 1);
  b.SetPixel(1, 0, ARGB(0x11, 0x22, 0x33, 0x44));
  std::uint8_t bytes[4];
  // ScanLine counts in pixels, so + 1 skips four bytes to pixel (1, 0).
  std::memcpy(bytes, b.ScanLine(0) + 1, 4);
  // Little-endian ARGB32: B, G, R, A in memory, rows of exactly width * 4 bytes.
  EXPECT_EQ(bytes[0], 0x44);
  EXPECT_EQ(bytes[1], 0x33);
  EXPECT_EQ(bytes[2], 0x22);
  EXPECT_EQ(bytes[3], 0x11);
  EXPECT_EQ(b.BytesPerLine(), 8);
}

TEST(Bitmap32, ColorConversionSwapsRedAndBlueAndSetsAlpha)
{
  // The input has red in its lowest byte: 0x33 is red, 0x22 green and 0x11 blue, and alpha
  // defaults to 0xFF.
  EXPECT_EQ(Color32(0x00112233), 0xFF332211u);
  EXPECT_EQ(Color32(0x808080), 0xFF808080u);
  EXPECT_EQ(Color32(0xFFFFFF, 0), 0x00FFFFFFu);
}

TEST(Bitmap32, ZeroSizeInEitherDirectionIsEmpty)
{
  TBitmap32 b(5, 0);
  EXPECT_TRUE(b.Empty());
  // The width asked for was 5: an empty bitmap reports zero in both directions.
  EXPECT_EQ(b.Width(), 0);
  b.SetSize(3, 2);
  EXPECT_FALSE(b.Empty());
  b.Delete();
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Bits(), nullptr);
}

TEST(Bitmap32, RefusesOversizedAndNegativeSizesBeforeAllocating)
{
  TBitmap32 b(4, 4);
  // 65536 * 65536 is 2^32 pixels, which wraps to 0 in 32 bits and would then pass for an empty
  // bitmap.
  EXPECT_THROW(b.SetSize(65536, 65536), std::length_error);
  EXPECT_THROW(b.SetSize(-1, 10), std::invalid_argument);
}

TEST(Bitmap32, CopyIsDeepAndMoveEmptiesTheSource)
{
  TBitmap32 a(3, 2);
  a.Clear(0xFF102030);
  TBitmap32 b = a;
  b.SetPixel(0, 0, 0);
  EXPECT_EQ(a.Pixel(0, 0), 0xFF102030u);
  TBitmap32 c = std::move(a);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(c.Width(), 3);
  EXPECT_EQ(c.Pixel(2, 1), 0xFF102030u);
}

TEST(Bitmap32, FillRectAndDrawClipAtTheEdges)
{
  TBitmap32 b(4, 3);
  b.Clear(0);
  // Right and bottom are exclusive, so only row 1 is filled, with columns -2 to 9 cut to 0 to 3.
  b.FillRect({-2, 1, 10, 2}, 7);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(b.Pixel(x, 0), 0u);
    EXPECT_EQ(b.Pixel(x, 1), 7u);
    EXPECT_EQ(b.Pixel(x, 2), 0u);
  }
  TBitmap32 s(3, 3);
  s.Clear(9);
  b.Draw(-1, 2, s);  // only s's (1..2, 0) lands on row 2, columns 0..1
  EXPECT_EQ(b.Pixel(0, 2), 9u);
  EXPECT_EQ(b.Pixel(1, 2), 9u);
  EXPECT_EQ(b.Pixel(2, 2), 0u);
  EXPECT_EQ(b.Pixel(0, 1), 7u);
}

} // namespace pv
