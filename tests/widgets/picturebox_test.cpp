/*
 * Checks the picture TPictureBox prepares from a bitmap: scaled in proportion to fill the box, or
 * at its own size and cut to the box.
 */
#include <gtest/gtest.h>

#include "widgets/picturebox.h"

namespace pv {
namespace {

TEST(PictureBoxTest, ShowsWhatFitsTopLeft)
{
  struct Case {
    TPictureMode Mode;
    QSize Box, Bitmap, Shown;
  };
  // Sizes are rounded: 400x200 at 137/400 is 68.5 high, which becomes 69.
  const Case cases[] = {
      {TPictureMode::ScaleToFit, {137, 121}, {400, 200}, {137, 69}},   // shrunk to the width
      {TPictureMode::ScaleToFit, {137, 121}, {300, 600}, {61, 121}},   // shrunk to the height
      {TPictureMode::ScaleToFit, {137, 121}, {20, 10}, {137, 69}},     // enlarged
      {TPictureMode::ScaleToFit, {137, 121}, {5000, 1}, {137, 1}},     // never below a pixel
      {TPictureMode::OwnSize, {120, 120}, {160, 90}, {120, 90}},       // cut off
      {TPictureMode::OwnSize, {120, 120}, {100, 80}, {100, 80}},
  };
  for (const Case& c : cases) {
    TPictureBox box(c.Box, c.Mode);
    TBitmap32 bitmap(c.Bitmap.width(), c.Bitmap.height());
    bitmap.Clear(0xFF336699);
    // One white corner pixel shows which part of a cut bitmap is kept. It is checked only in
    // OwnSize, since scaling may blend it with its neighbours.
    bitmap.SetPixel(0, 0, 0xFFFFFFFF);
    box.SetBitmap(bitmap);
    EXPECT_EQ(box.size(), c.Box);
    EXPECT_EQ(box.Picture().size(), c.Shown) << c.Bitmap.width() << 'x' << c.Bitmap.height();
    if (c.Mode == TPictureMode::OwnSize) {
      EXPECT_EQ(box.Picture().pixel(0, 0), 0xFFFFFFFFu);
    }
  }
}

TEST(PictureBoxTest, EmptyBitmapClearsThePicture)
{
  TPictureBox box({137, 121}, TPictureMode::ScaleToFit);
  box.SetBitmap(TBitmap32(10, 10));
  ASSERT_FALSE(box.Picture().isNull());
  box.SetBitmap(TBitmap32());
  EXPECT_TRUE(box.Picture().isNull());
  // Makes the box paint once with no picture set.
  box.grab();
}

} // namespace
} // namespace pv
