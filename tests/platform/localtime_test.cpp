/*
 * Checks the standard bias and the conversion to local time under zones chosen through TZ. SetUp
 * remembers the old value, the tests switch zones with Use, and TearDown restores it for the tests
 * that follow. On Windows the tests are skipped.
 */
#include "platform/localtime.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace pv {
namespace {

// Sets TZ for the test and puts the old value back.
class TimeZone : public ::testing::Test {
 protected:
  void SetUp() override
  {
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes the zone from the system's settings, which a program cannot change for itself";
#else
    if (const char* old = std::getenv("TZ")) FOld = old, FHadOld = true;
#endif
  }
  void TearDown() override
  {
#ifndef _WIN32
    if (FHadOld) ::setenv("TZ", FOld.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
#endif
  }
  void Use(const char* zone)
  {
#ifndef _WIN32
    ::setenv("TZ", zone, 1);
    ::tzset();
#endif
  }

 private:
  std::string FOld;
  // Tells an unset TZ from an empty one, which the C library treats differently.
  bool FHadOld = false;
};

TEST_F(TimeZone, StandardBiasIgnoresDaylightSaving)
{
  struct Case {
    const char* zone;
    int bias;
  };
  // The bias is what is added to local time to reach UTC: Berlin at UTC+1 gives -60, St. John's at
  // UTC-3:30 gives 210.
  for (const Case& c : {Case{"UTC", 0}, Case{"Europe/Berlin", -60}, Case{"America/New_York", 300},
                        Case{"America/St_Johns", 210}, Case{"Asia/Kolkata", -330}}) {
    Use(c.zone);
    EXPECT_EQ(StandardBiasMinutes(), c.bias) << c.zone;
  }
}

TEST_F(TimeZone, LocalTimeAppliesDaylightSaving)
{
  Use("Europe/Berlin");
  const std::tm winter = LocalTimeOf(1765789559);  // 2025-12-15 09:05:59 UTC
  EXPECT_EQ(winter.tm_hour, 10);
  EXPECT_EQ(winter.tm_mday, 15);
  const std::tm summer = LocalTimeOf(1750000000);  // 2025-06-15 15:06:40 UTC
  EXPECT_EQ(summer.tm_hour, 17);
  EXPECT_EQ(summer.tm_min, 6);
}

} // namespace
} // namespace pv
