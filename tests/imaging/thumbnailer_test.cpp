/*
 * Checks exact pixels and sizes from the thumbnailer and from the bevel, the 5 x 5 filter and the
 * resampling. Small pictures are built in memory, so the expected levels can be worked out by
 * hand. A thumbnailer is set up through its fields before MakeThumbnail fills the bitmap passed to
 * it. DrawBevel and Convolve5x5 change their bitmap in place, so a test that needs the old pixels
 * copies them first, while Resample returns a new picture.
 */
#include "imaging/thumbnailer.h"

#include "imaging/convolve.h"
#include "imaging/resample.h"
#include "imaging/thumbfile.h"
#include "testimages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace pv {

namespace {

TBitmap32 Solid(int width, int height, TColor32 colour)
{
  TBitmap32 b(width, height);
  b.Clear(colour);
  return b;
}

}  // namespace

TEST(Thumbnailer, OrganizerSettingsGiveTheDocumentedSizes)
{
  struct Case {
    int SrcW, SrcH, ThumbW, ThumbH;
  };
  // The photo is fitted into 120 x 90 and the shadow adds 8 each way. For 1536 x 2048 the height
  // decides: 1536 * 90 / 2048 = 67.5, cut to 67, and 67 + 8 = 75. For 1000 x 1 the fitted height
  // is 0.12, cut to 0, which leaves just the 8.
  const Case cases[] = {
      {640, 480, 128, 98},   // 4:3 landscape
      {500, 500, 98, 98},    // square: ScaleX < ScaleY, so fitted by height
      {1536, 2048, 75, 98},  // 3:4 portrait
      {120, 90, 128, 98},    // exactly the box
      {1000, 1, 128, 8},     // a line: fitted height 0, shadow only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.SrcW << " x " << c.SrcH);
    TBitmap32 thumb;
    EXPECT_TRUE(OrganizerThumbnailer().MakeThumbnail(Solid(c.SrcW, c.SrcH, 0xFF336699), thumb));
    EXPECT_EQ(thumb.Width(), c.ThumbW);
    EXPECT_EQ(thumb.Height(), c.ThumbH);
  }
}

TEST(Thumbnailer, LandscapePhotoHasImageBevelAndShadowInPlace)
{
  TBitmap32 thumb;
  OrganizerThumbnailer().MakeThumbnail(Solid(640, 480, 0xFF336699), thumb);
  ASSERT_EQ(thumb.Width(), 128);
  // Inside the bevel the photo's colour comes through unchanged.
  EXPECT_EQ(thumb.Pixel(60, 45), 0xFF336699u);
  EXPECT_EQ(thumb.Pixel(6, 6), 0xFF336699u);
  // Outermost ring: white at alpha 153 on top, black at alpha 76 on the bottom.
  EXPECT_EQ(thumb.Pixel(60, 0), ARGB(255, (153 * 255 + 102 * 0x33) / 255, (153 * 255 + 102 * 0x66) / 255,
                                     (153 * 255 + 102 * 0x99) / 255));
  EXPECT_EQ(thumb.Pixel(60, 89), ARGB(255, 179 * 0x33 / 255, 179 * 0x66 / 255, 179 * 0x99 / 255));
  // The grey block starts 5 pixels in, with edges blurred by the 5 x 5 box filter.
  EXPECT_EQ(thumb.Pixel(123, 2), 0xFFFFFFFFu);
  // The filter window covers columns 121 to 125 and rows 2 to 6. Grey fills columns 121 to 124 and
  // rows 5 and 6 of it, so 4 * 2 = 8 taps, and 255 - 127 * 8 / 25 = 214.4 is cut to 214, or 0xD6.
  EXPECT_EQ(thumb.Pixel(123, 4), 0xFFD6D6D6u);  // 8 of 25 taps grey
  EXPECT_EQ(thumb.Pixel(123, 5), 0xFFC2C2C2u);  // 12 of 25
  EXPECT_EQ(thumb.Pixel(121, 50), 0xFF808080u);
  EXPECT_EQ(thumb.Pixel(123, 50), 0xFF999999u);  // 20 of 25
  EXPECT_EQ(thumb.Pixel(2, 94), 0xFFFFFFFFu);
  EXPECT_EQ(thumb.Pixel(60, 92), 0xFF808080u);
  EXPECT_EQ(thumb.Pixel(60, 94), 0xFFB2B2B2u);  // 15 of 25
  EXPECT_EQ(thumb.Pixel(127, 97), 0xFFFFFFFFu);
}

TEST(Thumbnailer, ModesPlaceTheSourceInTheBox)
{
  // 200 x 100 source: a green strip on the far left, red elsewhere.
  TBitmap32 source = Solid(200, 100, 0xFFFF0000);
  source.FillRect({0, 0, 20, 100}, 0xFF00FF00);
  struct Case {
    TThumbMode Mode;
    int Width, Height;
    int X, Y;
    TColor32 Expected;
  };
  // The source is red too, but with alpha 255, so alpha alone tells margin from picture.
  const TColor32 clear = Color32(0x0000FF, 0);  // background red of TColor, alpha 0
  // Fitting the whole source scales it by 120 / 200: the picture is 60 high with 15 empty rows
  // above it, and the strip is 12 wide. Cropping scales by 90 / 100 instead and keeps a part that
  // starts near x = 33, past the strip's end at 20.
  const Case cases[] = {
      {tmCenter, 120, 90, 60, 5, clear},       // margin above the 120 x 60 picture
      {tmCenter, 120, 90, 1, 45, 0xFF00FF00},  // the strip at the picture's left edge
      {tmClip, 120, 60, 1, 30, 0xFF00FF00},
      {tmStretch, 120, 90, 1, 5, 0xFF00FF00},
      {tmCrop, 120, 90, 1, 45, 0xFFFF0000},  // centred 133 x 100 part: strip cut away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mode);
    TThumbnailer t;
    t.Width = 120;
    t.Height = 90;
    t.Color = 0x0000FF;
    t.Mode = c.Mode;
    TBitmap32 thumb;
    t.MakeThumbnail(source, thumb);
    EXPECT_EQ(thumb.Width(), c.Width);
    EXPECT_EQ(thumb.Height(), c.Height);
    EXPECT_EQ(thumb.Pixel(c.X, c.Y), c.Expected);
  }
}

TEST(Thumbnailer, AutoOrientationTurnsTheBoxForPortraits)
{
  TThumbnailer t = OrganizerThumbnailer();
  // The 120 x 90 box becomes 90 x 120, which a 3:4 photo fills exactly. Unturned, the same photo
  // would be fitted to 67 x 90.
  t.AutoOrientation = true;
  TBitmap32 thumb;
  t.MakeThumbnail(Solid(300, 400, 0xFF000000), thumb);
  EXPECT_EQ(thumb.Width(), 90 + 8);
  EXPECT_EQ(thumb.Height(), 120 + 8);
}

TEST(Thumbnailer, DrawModesCombineWithTheBackground)
{
  const TBitmap32 halfRed = Solid(40, 30, 0x80FF0000);
  TThumbnailer t;
  t.Width = 40;
  t.Height = 30;
  t.Color = 0xFFFFFF;
  TBitmap32 thumb;
  t.DrawMode = dmOpaque;
  t.MakeThumbnail(halfRed, thumb);
  EXPECT_EQ(thumb.Pixel(20, 15), 0x80FF0000u);
  t.DrawMode = dmBlend;
  t.MakeThumbnail(halfRed, thumb);
  EXPECT_EQ(thumb.Pixel(20, 15), ARGB(255, 255, 127, 127));
  t.DrawMode = dmCustom;
  // The expected value shows that the function receives the white background with alpha 255:
  // 0x80FF0000 ^ 0xFFFFFFFF = 0x7F00FFFF.
  t.OnPixelCombine = [](TColor32 s, TColor32 b) { return s ^ b; };
  t.MakeThumbnail(halfRed, thumb);
  EXPECT_EQ(thumb.Pixel(20, 15), 0x80FF0000u ^ 0xFFFFFFFFu);
}

TEST(Thumbnailer, RefusesAnEmptySourceOrBox)
{
  TBitmap32 thumb;
  EXPECT_THROW(OrganizerThumbnailer().MakeThumbnail(TBitmap32(), thumb), std::invalid_argument);
  TThumbnailer t;
  // Width and Height have not been set here, so there is no box to fit into.
  EXPECT_THROW(t.MakeThumbnail(Solid(4, 4, 0), thumb), std::invalid_argument);
}

TEST(DrawBevel, ContrastSignChoosesWhichColourGoesOnTop)
{
  struct Case {
    int Contrast;
    std::uint8_t TopLeft, BottomRight;
  };
  // On mid-grey 128: white at alpha 153 gives 204, black at alpha 76 gives 89.
  const Case cases[] = {{30, 204, 89}, {-30, 89, 204}, {0, 128, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Contrast);
    TBitmap32 b = Solid(20, 20, 0xFF808080);
    DrawBevel(b, 0, 0, 20, 20, 2, c.Contrast, 0xFFFFFF, 0);
    auto grey = [](std::uint8_t v) { return ARGB(255, v, v, v); };
    EXPECT_EQ(b.Pixel(10, 0), grey(c.TopLeft));
    EXPECT_EQ(b.Pixel(0, 10), grey(c.TopLeft));
    EXPECT_EQ(b.Pixel(1, 1), grey(c.TopLeft));
    EXPECT_EQ(b.Pixel(19, 0), grey(c.TopLeft));  // top line owns both its corners
    EXPECT_EQ(b.Pixel(0, 19), grey(c.BottomRight));
    EXPECT_EQ(b.Pixel(19, 10), grey(c.BottomRight));
    EXPECT_EQ(b.Pixel(10, 18), grey(c.BottomRight));
    EXPECT_EQ(b.Pixel(10, 10), grey(128));
    // Two rings take columns 0 and 1, so column 2 is the first that must stay untouched.
    EXPECT_EQ(b.Pixel(2, 10), grey(128));
  }
}

TEST(DrawBevel, ClipsToTheBitmap)
{
  TBitmap32 b = Solid(10, 10, 0xFF808080);
  // All three rings fall outside the 10 x 10 bitmap, so nothing may be drawn, and nothing written
  // out of bounds.
  DrawBevel(b, -5, -5, 20, 20, 3, 30, 0xFFFFFF, 0);
  EXPECT_EQ(b.Pixel(5, 5), 0xFF808080u);
  DrawBevel(b, 2, 2, 8, 8, 1, 30, 0xFFFFFF, 0);
  EXPECT_NE(b.Pixel(4, 2), 0xFF808080u);
}

TEST(Convolve5x5, LeavesTheTwoOuterRingsAlone)
{
  std::array<std::int32_t, 25> box;
  box.fill(1);
  // In a 4 x 4 picture no pixel has two neighbours on every side, so the filter has nothing to
  // change.
  TBitmap32 small = NumberedImage(4, 4);
  const TBitmap32 before = small;
  Convolve5x5(box, 25, small);
  EXPECT_EQ(small, before);

  TBitmap32 b = NumberedImage(5, 5);
  // Only the centre has a full window. Its averages are (0 + 50 + 100 + 150 + 200) / 5 = 100 for
  // red and, likewise, 20 for green. Alpha starts at 0 to show that a filtered pixel comes out
  // opaque.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) b.SetPixel(x, y, ARGB(0, std::uint8_t(x * 50), std::uint8_t(y * 10), 200));
  const TBitmap32 five = b;
  Convolve5x5(box, 25, b);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      if (x != 2 || y != 2) {
        EXPECT_EQ(b.Pixel(x, y), five.Pixel(x, y)) << x << "," << y;
      }
  EXPECT_EQ(b.Pixel(2, 2), ARGB(255, 100, 20, 200));
  EXPECT_THROW(Convolve5x5(box, 0, b), std::invalid_argument);
}

TEST(Convolve5x5, TruncatesTowardZeroAndLimits)
{
  std::array<std::int32_t, 25> k{};
  k[12] = -1;  // centre only, negative: limited to 0
  TBitmap32 b = Solid(5, 5, 0xFF0A0A0A);
  Convolve5x5(k, 1, b);
  EXPECT_EQ(b.Pixel(2, 2), 0xFF000000u);
  k[12] = 7;  // 10 * 7 / 3 = 23.3 -> 23; 200 * 7 / 3 limited to 255
  // The first call overwrote the centre, so the picture has to be filled again.
  b = Solid(5, 5, ARGB(255, 10, 200, 0));
  Convolve5x5(k, 3, b);
  EXPECT_EQ(b.Pixel(2, 2), ARGB(255, 23, 255, 0));
}

TEST(Resample, ConstantImagesStayConstant)
{
  // Four different channel values, alpha included, reveal weights that don't add up to one: with a
  // sum of 255/256 the 250 would drop to 249.
  const TColor32 colour = ARGB(200, 17, 128, 250);
  const TBitmap32 source = Solid(97, 61, colour);
  for (TStretchFilter f : {sfNearest, sfLinear, sfLinear2, sfSpline})
    for (auto [w, h] : {std::pair{10, 7}, {97, 61}, {300, 200}, {1, 1}, {50, 300}}) {
      SCOPED_TRACE(testing::Message() << f << ": " << w << " x " << h);
      const TBitmap32 out = Resample(source, {3, 5, 90, 60}, w, h, f);
      ASSERT_EQ(out.Width(), w);
      ASSERT_EQ(out.Height(), h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(out.Pixel(x, y), colour) << x << "," << y;
    }
}

TEST(Resample, ShrinkingWidensTheKernelOverEverySourcePixel)
{
  // Fine black and white stripes average to mid-grey unless the filter only samples points.
  TBitmap32 stripes(400, 400);
  // Neighbours differ both across and down, and each output pixel stands for 40 x 40 of them.
  // Nearest takes a single source pixel, so it can give only pure black or white.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) stripes.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
  for (TStretchFilter f : {sfLinear, sfSpline}) {
    const TBitmap32 out = Resample(stripes, {0, 0, 400, 400}, 10, 10, f);
    EXPECT_NEAR(GreenComponent(out.Pixel(5, 5)), 127, 3) << f;
  }
  const TBitmap32 nearest = Resample(stripes, {0, 0, 400, 400}, 10, 10, sfNearest);
  EXPECT_TRUE(GreenComponent(nearest.Pixel(5, 5)) == 0 || GreenComponent(nearest.Pixel(5, 5)) == 255);
}

TEST(Resample, StrongShrinkingKeepsARampMonotonic)
{
  // Kernels hundreds of taps wide must not get negative weights from quantising.
  TBitmap32 ramp(4000, 3);
  for (int x = 0; x < 4000; ++x)
    for (int y = 0; y < 3; ++y) ramp.SetPixel(x, y, ARGB(255, std::uint8_t(x * 256 / 4000), 0, 0));
  // Each output pixel spans about 174 columns, so a weight is often smaller than one quantising
  // step and rounding errors add up over the many taps. Equal neighbours are allowed; a step back
  // is not.
  const TBitmap32 out = Resample(ramp, {0, 0, 4000, 3}, 23, 1, sfSpline);
  for (int x = 1; x < 23; ++x) EXPECT_LE(RedComponent(out.Pixel(x - 1, 0)), RedComponent(out.Pixel(x, 0))) << x;
  EXPECT_LT(RedComponent(out.Pixel(0, 0)), 20);
  EXPECT_GT(RedComponent(out.Pixel(22, 0)), 235);
}

TEST(Resample, ARampGivesTheExactLevelsOfEachFilter)
{
  // Weights in 1/256 steps rounded to nearest; a weight rounded the wrong way moves a level.
  struct Case {
    TStretchFilter Filter;
    std::vector<int> Levels;
  };
  // Nearest, 6 to 4, takes the source pixel under each output centre: (i + 0.5) * 1.5 gives 0.75,
  // 2.25, 3.75 and 5.25, so pixels 0, 2, 3 and 5. Linear, 6 to 9, puts output 3 at source position
  // 1.83, with weights 43 and 213: (30 * 43 + 60 * 213) / 256 = 54.96, which is cut to 54.
  const Case cases[] = {
      {sfNearest, {0, 60, 90, 150}},
      {sfNearest, {0, 30, 30, 60, 90, 90, 120, 150, 150}},
      {sfLinear, {9, 53, 96, 140}},
      {sfLinear, {0, 15, 35, 54, 75, 95, 114, 135, 150}},
      {sfLinear2, {7, 52, 97, 142}},
      {sfLinear2, {0, 15, 35, 54, 75, 95, 114, 135, 150}},
      {sfSpline, {13, 52, 97, 136}},
      {sfSpline, {2, 15, 34, 55, 75, 94, 115, 134, 147}},
  };
  // The same ramp along a row and down a column, so both passes are pinned.
  TBitmap32 row(6, 1), column(1, 6);
  for (int i = 0; i < 6; ++i) {
    row.SetPixel(i, 0, ARGB(255, std::uint8_t(30 * i), 0, 0));
    column.SetPixel(0, i, ARGB(255, std::uint8_t(30 * i), 0, 0));
  }
  for (const Case& c : cases) {
    const int n = int(c.Levels.size());
    SCOPED_TRACE(testing::Message() << c.Filter << ": 6 to " << n);
    const TBitmap32 across = Resample(row, {0, 0, 6, 1}, n, 1, c.Filter);
    const TBitmap32 down = Resample(column, {0, 0, 1, 6}, 1, n, c.Filter);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(across.Pixel(i, 0), ARGB(255, std::uint8_t(c.Levels[std::size_t(i)]), 0, 0)) << i;
      EXPECT_EQ(down.Pixel(0, i), ARGB(255, std::uint8_t(c.Levels[std::size_t(i)]), 0, 0)) << i;
    }
  }
}

TEST(Resample, NearestEnlargingRepeatsPixels)
{
  // With numbered pixels a shift by even one column or row shows up; each source pixel must fill a
  // 2 x 2 block.
  const TBitmap32 source = NumberedImage(3, 2);
  const TBitmap32 out = Resample(source, {0, 0, 3, 2}, 6, 4, sfNearest);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out.Pixel(x, y), source.Pixel(x / 2, y / 2));
}

} // namespace pv
