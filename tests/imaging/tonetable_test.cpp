#include "imaging/tonetable.h"

#include "testimages.h"

#include <gtest/gtest.h>

namespace pv {

TEST(ToneTable, SliderPositionsGiveTheKnownLevels)
{
  struct Case {
    int Brightness, Contrast, Gamma;
    std::vector<std::pair<int, int>> Levels;  // input, output
  };
  const Case cases[] = {
      {30, 0, 0, {{0, 77}, {100, 177}, {200, 255}}},
      {0, -100, 0, {{0, 128}, {64, 128}, {255, 128}}},
      {0, 50, 0, {{64, 33}, {128, 129}, {192, 225}}},
      {0, 0, 100, {{0, 0}, {64, 3}, {128, 29}, {192, 104}, {255, 255}}},
      {0, 0, -100, {{0, 0}, {64, 165}, {128, 205}, {192, 233}, {255, 255}}},
      {100, 0, 0, {{0, 255}, {255, 255}}},
      {-100, 0, 0, {{0, 0}, {255, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Brightness << "/" << c.Contrast << "/" << c.Gamma);
    const TToneTable t = BuildToneTable(std::int8_t(c.Brightness), std::int8_t(c.Contrast), std::int8_t(c.Gamma), 0,
                                        127, 255, 0, 255);
    for (auto [in, out] : c.Levels) EXPECT_EQ(t[std::size_t(in)], out) << "level " << in;
  }
}

TEST(ToneTable, NeutralSlidersAreTheIdentityExceptForTheMidPoint)
{
  const TToneTable t = BuildToneTable(0, 0, 0, 0, 127, 255, 0, 255);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[std::size_t(i)], i == 127 ? 128 : i) << i;
}

TEST(ToneTable, InputAndOutputLevelsBoundTheCurve)
{
  const TToneTable t = BuildToneTable(0, 0, 0, 50, 100, 150, 20, 230);
  EXPECT_EQ(t[10], 0);    // below the input range: black, not the output low
  EXPECT_EQ(t[200], 255);  // above it: white
  EXPECT_EQ(t[50], 20);   // input low maps to 0, raised to the output low
  EXPECT_EQ(t[100], 128);
  EXPECT_EQ(t[150], 230);
  // Levels out of order must still give a table, not a division by zero.
  const TToneTable odd = BuildToneTable(0, 0, 0, 200, 100, 100, 0, 255);
  EXPECT_EQ(odd[250], 255);
}

TEST(ToneTable, OutputLevelsLimitTheCorrectedCurve)
{
  // Darkened under a raised floor and brightened under a lowered ceiling: the corrected
  // value, not the input level, is what the output levels limit.
  const TToneTable darker = BuildToneTable(-50, 0, 0, 0, 127, 255, 40, 255);
  for (auto [in, out] : {std::pair{0, 40}, {127, 40}, {150, 40}, {200, 73}, {255, 128}})
    EXPECT_EQ(darker[std::size_t(in)], out) << "darker, level " << in;
  const TToneTable brighter = BuildToneTable(50, 0, 0, 0, 127, 255, 0, 200);
  for (auto [in, out] : {std::pair{0, 128}, {50, 178}, {100, 200}, {255, 200}})
    EXPECT_EQ(brighter[std::size_t(in)], out) << "brighter, level " << in;
}

TEST(ToneTable, ApplyMapsColourChannelsAndMakesPixelsOpaque)
{
  TToneTable t = IdentityToneTable();
  t[10] = 99;
  t[20] = 5;
  // Big enough to be split over threads; every band must give the same pixels.
  TBitmap32 source(1024, 700);
  source.Clear(ARGB(0, 10, 20, 30));
  source.SetPixel(1023, 699, ARGB(7, 20, 10, 10));
  TBitmap32 dest;
  ApplyToneTable(t, source, dest);
  ASSERT_EQ(dest.Width(), 1024);
  ASSERT_EQ(dest.Height(), 700);
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1024; ++x)
      ASSERT_EQ(dest.Pixel(x, y), (x == 1023 && y == 699) ? ARGB(255, 5, 99, 99) : ARGB(255, 99, 5, 30));
  ApplyToneTable(t, dest, dest);
  EXPECT_EQ(dest.Pixel(0, 0), ARGB(255, 99, 5, 30));  // 99 and 5 map to themselves
}

} // namespace pv
