/*
 * Checks how names for new albums and images are picked. An album takes a clock time, an image a
 * day and a running number, and both move on past names that a callback reports as taken. The
 * callbacks answer from memory, so no file is made.
 */
#include "platform/names.h"

#include <set>

#include <gtest/gtest.h>

namespace pv {
namespace {

std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s)
{
  std::tm t{};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
  // With -1 mktime works out itself whether daylight saving applies, so the hour holds in any
  // zone.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(NextAlbumName, IsTheClockTimeAndMovesOnWhenTaken)
{
  const std::time_t now = LocalTime(2026, 12, 15, 9, 5, 59);
  EXPECT_EQ(NextAlbumName(now, [](auto&) { return false; }), "20261215090559.alb");
  // The taken names cross a minute, 09:05:59 to 09:06:00, so counting up the digits instead of the
  // time would fail.
  std::set<std::string> taken{"20261215090559.alb", "20261215090600.alb"};
  EXPECT_EQ(NextAlbumName(now, [&](auto& n) { return taken.count(n) > 0; }), "20261215090601.alb");
}

TEST(NextImageName, CountsPerDayAndSkipsExistingFiles)
{
  const auto none = [](auto&) { return false; };
  struct Case {
    const char* lastDay;
    int lastNum;
    const char* name;
    int number;
  } cases[] = {
      {"", 7, "2026121500000.jpg", 0},            // first run
      {"20261214", 7, "2026121500000.jpg", 0},    // a new day restarts
      {"20261215", 7, "2026121500008.jpg", 8},    // same day counts on
      {"20261215", 99999, "20261215100000.jpg", 100000},  // six digits from 100000 on
  };
  for (const auto& c : cases) {
    const TImageName result = NextImageName("20261215", c.lastDay, c.lastNum, none);
    // The last number counts only when the last day is today: 7 gives 8 on the same day and 0
    // otherwise.
    EXPECT_EQ(result.Name, c.name) << c.lastDay << " " << c.lastNum;
    EXPECT_EQ(result.Number, c.number);
  }
  std::set<std::string> taken{"2026121500000.jpg", "2026121500001.jpg"};
  const TImageName result = NextImageName("20261215", "", 0, [&](auto& n) { return taken.count(n) > 0; });
  EXPECT_EQ(result.Name, "2026121500002.jpg");
  EXPECT_EQ(result.Number, 2);
}

} // namespace
} // namespace pv
