/*
 * Works through Halve on pictures small enough to check by hand, their pixels listed row by row.
 */
#include <gtest/gtest.h>

#include "widgets/halve.h"

namespace pv {
namespace {

QImage Image(int width, int height, std::initializer_list<QRgb> pixels)
{
  QImage image(width, height, QImage::Format_ARGB32);
  auto it = pixels.begin();
  // The list is read without a bounds check, so it must hold at least width * height pixels.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, *it++);
  return image;
}

TEST(HalveTest, EachPixelIsTheRoundedMeanOfItsBlock)
{
  // The clear white pixel counts in full for the colours: the mean is not weighted by alpha.
  const QImage half = Halve(Image(2, 2, {0xFF000000, 0xFFFFFFFF, 0x00FFFFFF, 0xFF010203}));
  ASSERT_EQ(half.size(), QSize(1, 1));
  // alpha (255+255+0+255+2)/4, red (0+255+255+1+2)/4, green (0+255+255+2+2)/4, ...
  EXPECT_EQ(half.pixel(0, 0), qRgba(128, 128, 128, 191));
}

TEST(HalveTest, OddSizesRepeatTheLastColumnAndRow)
{
  // Block (1, 0) has only the blue column, which is counted twice and so stays pure.
  const QImage half = Halve(Image(3, 3,
                                  {0xFF000000, 0xFF000000, 0xFF0000FF,  //
                                   0xFF000000, 0xFF000000, 0xFF0000FF,  //
                                   0xFFFF0000, 0xFFFF0000, 0xFF00FF00}));
  ASSERT_EQ(half.size(), QSize(2, 2));
  EXPECT_EQ(half.pixel(1, 0), 0xFF0000FFu);
  EXPECT_EQ(half.pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(half.pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(Halve(Image(1, 1, {0x80102030})).pixel(0, 0), 0x80102030u);
}

} // namespace
} // namespace pv
