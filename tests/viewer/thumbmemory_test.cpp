// A small hostile disc: one large thumbnail named by thousands of photos. The viewer decodes it
// once, at the size it is drawn, and its memory stays bounded however many entries there are.
#include <sys/resource.h>

#include <QListView>
#include <QScrollBar>

#include "viewer_fixture.h"

namespace pv::viewer {
namespace {

// Peak resident size of this process so far, in bytes.
long long PeakResidentBytes()
{
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

TEST_F(ViewerTest, OneLargeThumbnailNamedThousandsOfTimesStaysSmall)
{
  constexpr int Entries = 3000;
  TDiscAlbum album{"Hostile", {}};
  for (int i = 0; i < Entries; ++i) album.Photos.push_back({"big.jpg", "Entry " + std::to_string(i)});
  WriteDisc({album});
  SaveJpeg(Plain(2048, 2048, 0xFF808080), Root() + "Thumbs/big.jpg", ThumbnailQuality);
  const long long before = PeakResidentBytes();

  CreateForm();
  ASSERT_EQ(Form->ThumbCount(), Entries);
  // Scroll the whole column into view, a page at a time, as a user would.
  QScrollBar* bar = Form->FThumbList->verticalScrollBar();
  for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep())) {
    bar->setValue(value);
    Form->FThumbList->viewport()->repaint();
  }

  EXPECT_EQ(Form->ThumbCache().Decodes(), 1);
  const TBitmap32& thumb = Form->Thumb(Entries - 1);
  EXPECT_LE(thumb.Width(), 158);
  EXPECT_LE(thumb.Height(), 115);
  EXPECT_FALSE(thumb.Empty());
  EXPECT_LT(PeakResidentBytes() - before, 200ll << 20);
}

TEST(ThumbCache, KeepsTheMostRecentWithinItsBudget)
{
  TTempFolder disc;
  fs::create_directory(disc.File("Thumbs"));
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) SaveJpeg(Plain(120, 90, 0xFF102030), disc.File("Thumbs/") + name, 90);
  TThumbCache cache({158, 115}, 2 * 120 * 90 * 4);
  for (const char* name : {"a.jpg", "b.jpg", "C:\\old\\a.jpg", "c.jpg", "a.jpg"})
    EXPECT_EQ(cache.Get(disc.Path(), name).Width(), 120) << name;
  EXPECT_EQ(cache.Decodes(), 3);  // b gave way to c; a stayed as the most recent
  EXPECT_LE(cache.PeakBytes(), std::size_t(2 * 120 * 90 * 4));
  EXPECT_TRUE(cache.Get(disc.Path(), "missing.jpg").Empty());
  EXPECT_TRUE(cache.Get(disc.Path(), "missing.jpg").Empty());
  EXPECT_TRUE(cache.Get(disc.Path(), "..").Empty());
  EXPECT_EQ(cache.Decodes(), 4);
}

} // namespace
} // namespace pv::viewer
