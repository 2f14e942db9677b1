// The next photo decoded ahead: taken when it is the one asked for, loaded anew when not.
#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "viewer/prefetch.h"

namespace pv::viewer {
namespace {

// A load that fills a bitmap of the given width and counts its calls and the threads it ran on.
struct TCountingLoad {
  std::atomic<int> Calls{0};
  std::atomic<bool> OnOtherThread{false};

  TPrefetch::TLoad Of(int width)
  {
    return [this, width, caller = std::this_thread::get_id()](TShownPhoto& into) {
      ++Calls;
      if (std::this_thread::get_id() != caller) OnOtherThread = true;
      into.Bitmap.SetSize(width, 10);
      into.Bitmap.Clear(0xFF000000u | TColor32(width));
    };
  }
};

TEST(Prefetch, TakesThePrefetchedPictureIntoTheSpareBuffer)
{
  TCountingLoad load;
  TPrefetch prefetch;
  TBitmap32 spare(20, 10);
  const TColor32* buffer = spare.Bits();
  prefetch.Start("b.jpg", load.Of(20), std::move(spare));
  const TBitmap32 taken = prefetch.Take("b.jpg", load.Of(99)).Bitmap;
  EXPECT_EQ(load.Calls, 1);
  EXPECT_TRUE(load.OnOtherThread);
  EXPECT_EQ(taken.Width(), 20);
  EXPECT_EQ(taken.Bits(), buffer);

  // Taken once: asking again loads it.
  EXPECT_EQ(prefetch.Take("b.jpg", load.Of(21)).Bitmap.Width(), 21);
  EXPECT_EQ(load.Calls, 2);
}

TEST(Prefetch, AnotherPictureIsLoadedOnTheSpot)
{
  TCountingLoad load;
  TPrefetch prefetch;
  prefetch.Start("b.jpg", load.Of(20));
  EXPECT_EQ(prefetch.Take("c.jpg", load.Of(30)).Bitmap.Width(), 30);
  EXPECT_EQ(prefetch.Take("b.jpg", load.Of(40)).Bitmap.Width(), 40) << "the unused prefetch is gone";
}

TEST(Prefetch, AFailedPrefetchFailsWhenTaken)
{
  TPrefetch prefetch;
  prefetch.Start("bad.jpg", [](TShownPhoto&) { throw std::runtime_error("damaged"); });
  EXPECT_THROW(prefetch.Take("bad.jpg", [](TShownPhoto&) {}), std::runtime_error);
  // The failure belongs to that picture only.
  TCountingLoad load;
  EXPECT_EQ(prefetch.Take("good.jpg", load.Of(5)).Bitmap.Width(), 5);
}

} // namespace
} // namespace pv::viewer
