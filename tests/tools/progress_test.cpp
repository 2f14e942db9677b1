/*
 * Checks the exact text of the progress line for a start, a middle, an end and an empty job.
 */
#include "progress.h"

#include <gtest/gtest.h>

namespace pv {

TEST(ProgressLine, ShowsShareRateAndTimeLeft)
{
  EXPECT_EQ(ProgressLine(0, 100000000, 0), "[                              ]   0%     0.0 MB/s   --:-- left");
  // Half of the bytes fill 15 of 30 places. 50 MB in 10 seconds make 5.0 MB/s, which leaves 10
  // seconds for the other 50.
  EXPECT_EQ(ProgressLine(50000000, 100000000, 10), "[###############               ]  50%     5.0 MB/s    0:10 left");
  EXPECT_EQ(ProgressLine(100000000, 100000000, 4), "[##############################] 100%    25.0 MB/s    0:00 left");
  // An empty job counts as complete, but without a rate no time can be given.
  EXPECT_EQ(ProgressLine(0, 0, 1), "[##############################] 100%     0.0 MB/s   --:-- left");
}

} // namespace pv
