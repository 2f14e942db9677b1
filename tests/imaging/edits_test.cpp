/*
 * Checks the picture edits, which read a source bitmap and write the result to a target: flips,
 * quarter turns, fine rotation and cropping. Exact edits are compared pixel by pixel or undone and
 * compared with the source. CropBounds turns a drawn frame into whole pixels inside the image, and
 * Crop then accepts only such a rectangle.
 */
#include "imaging/edits.h"

#include "testimages.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pv {

TEST(Edits, FlipsMirrorAndTwiceRestore)
{
  const TBitmap32 work = NumberedImage(7, 4);
  TBitmap32 view;
  FlipHorizontal(work, view);
  EXPECT_EQ(view.Pixel(0, 1), work.Pixel(6, 1));
  // Source and target are the same bitmap here, so the flip must not read pixels it has already
  // overwritten.
  FlipHorizontal(view, view);
  EXPECT_EQ(view, work);
  FlipVertical(work, view);
  EXPECT_EQ(view.Pixel(2, 0), work.Pixel(2, 3));
  FlipVertical(view, view);
  EXPECT_EQ(view, work);
}

TEST(Edits, QuarterTurnsSwapTheSize)
{
  const TBitmap32 work = NumberedImage(3000, 2000);
  TBitmap32 left, right;
  RotateQuarter(work, left, qtLeft);
  ASSERT_EQ(left.Width(), 2000);
  ASSERT_EQ(left.Height(), 3000);
  EXPECT_EQ(left.Pixel(0, 0), work.Pixel(2999, 0));  // the top-right corner comes to the top left
  EXPECT_EQ(left.Pixel(1999, 2999), work.Pixel(0, 1999));
  RotateQuarter(work, right, qtRight);
  EXPECT_EQ(right.Pixel(0, 0), work.Pixel(0, 1999));
  EXPECT_EQ(right.Pixel(1999, 0), work.Pixel(0, 0));
  // A right turn takes target (x, y) from source (y, height - 1 - x), so (10, 20) comes from (20,
  // 1989).
  EXPECT_EQ(right.Pixel(10, 20), work.Pixel(20, 1999 - 10));

  TBitmap32 back;
  RotateQuarter(left, back, qtRight);
  EXPECT_EQ(back, work);
  const TBitmap32 odd = NumberedImage(37, 23);
  TBitmap32 spun = odd;
  // Turning in place swaps 37x23 and 23x37 each time, so the target is resized while it is also
  // the source.
  for (int i = 0; i < 4; ++i) RotateQuarter(spun, spun, qtLeft);
  EXPECT_EQ(spun, odd);
}

TEST(Edits, FineRotationKeepsTheSizeAndBlackensTheCorners)
{
  const TBitmap32 work = GradientImage(300, 200);
  TBitmap32 view;
  RotateFine(work, view, 0);
  EXPECT_EQ(view, work);

  // At 18 degrees each corner maps to a point outside the source and turns black. (150, 5) lies 95
  // pixels above the centre and maps to about 90 above it, still inside.
  RotateFine(work, view, -18);
  ASSERT_EQ(view.Width(), 300);
  ASSERT_EQ(view.Height(), 200);
  for (auto [x, y] : {std::pair{0, 0}, {299, 0}, {0, 199}, {299, 199}}) EXPECT_EQ(view.Pixel(x, y), 0xFF000000u);
  EXPECT_NE(view.Pixel(150, 100), 0xFF000000u);
  EXPECT_NE(view.Pixel(150, 5), 0xFF000000u);
}

TEST(Edits, TheSmallestFineTurnLeavesASmallImageAsItIs)
{
  // A hundredth of a degree moves no pixel of a small image by half a pixel; source positions
  // rounded down instead of to nearest would shift the whole picture by one.
  const TBitmap32 work = NumberedImage(40, 30);
  TBitmap32 view;
  // The corners are about 25 pixels from the centre, so this angle moves them by only some 0.004
  // pixels. Both signs are tried because rounding down errs differently in each direction.
  for (double angle : {0.01, -0.01}) {
    RotateFine(work, view, angle);
    EXPECT_EQ(view, work) << angle;
  }
}

TEST(Edits, FineRotationTurnsClockwiseForNegativeAngles)
{
  // About the exact centre of an odd square, a quarter turn by the affine path must match
  // the exact quarter turn.
  const TBitmap32 work = NumberedImage(5, 5);
  TBitmap32 fine, exact;
  // With an odd side the centre falls on pixel (2, 2), so every source position is a whole pixel
  // and the results can be compared exactly.
  RotateFine(work, fine, -90);
  RotateQuarter(work, exact, qtRight);
  EXPECT_EQ(fine, exact);
  RotateFine(work, fine, 90);
  RotateQuarter(work, exact, qtLeft);
  EXPECT_EQ(fine, exact);
}

TEST(Edits, CropBoundsOrderRoundAndClipTheFrame)
{
  struct Case {
    const char* What;
    TFloatRect Frame;
    TRect Expected;
  };
  // Halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2, 3.5 to 4. A frame with no area
  // left gives the all-zero rectangle, not a thin one at its position. The huge frame has to be
  // clipped while still floating point, as 1e300 does not fit an int.
  const Case cases[] = {
      {"inside", {10.2, 5.7, 40.4, 30.1}, {10, 6, 40, 30}},
      {"past the right and bottom", {50, 50, 150, 90.6}, {50, 50, 100, 80}},
      {"past the left and top", {-20, -3, 10, 10}, {0, 0, 10, 10}},
      {"drawn up and to the left", {40, 30, 10, 5}, {10, 5, 40, 30}},
      {"halves round to even", {0.5, 1.5, 2.5, 3.5}, {0, 2, 2, 4}},
      {"zero width", {20, 10, 20, 40}, {}},
      {"rounds to zero height", {0, 10.2, 50, 10.4}, {}},
      {"outside the image", {120, 10, 150, 20}, {}},
      {"not a number", {0, 0, 0.0 / 0.0, 10}, {}},
      {"huge", {-1e300, -1e300, 1e300, 1e300}, {0, 0, 100, 80}},
  };
  for (const Case& c : cases) EXPECT_EQ(CropBounds(c.Frame, 100, 80), c.Expected) << c.What;
}

TEST(Edits, CropCopiesTheRectangleAndRefusesAnEmptyOne)
{
  const TBitmap32 work = NumberedImage(10, 8);
  TBitmap32 view;
  // Right and bottom are exclusive: 7 - 2 and 8 - 3 give 5x5, and the last pixel comes from (6,
  // 7).
  Crop(work, {2, 3, 7, 8}, view);
  ASSERT_EQ(view.Width(), 5);
  ASSERT_EQ(view.Height(), 5);
  EXPECT_EQ(view.Pixel(0, 0), work.Pixel(2, 3));
  EXPECT_EQ(view.Pixel(4, 4), work.Pixel(6, 7));
  EXPECT_THROW(Crop(work, {}, view), std::invalid_argument);
  // Crop does not clip: a right edge of 11 on a width of 10 is refused, so frames go through
  // CropBounds first.
  EXPECT_THROW(Crop(work, {5, 0, 11, 4}, view), std::invalid_argument);
  EXPECT_EQ(view.Width(), 5);  // a refused crop leaves the target as it was
}

} // namespace pv
