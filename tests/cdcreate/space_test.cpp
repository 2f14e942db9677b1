// Space accounting of the CD window, in 2048-byte sectors.
#include <gtest/gtest.h>

#include "cdcreate/space.h"

namespace pv {
namespace {

TEST(Space, BaseIsTheViewerInWholeSectorsPlusOne)
{
  const struct {
    int64_t Bytes;
    uint32_t Sectors;
  } cases[] = {{0, 1}, {1, 2}, {2048, 2}, {2049, 3}, {4096, 3}};
  for (const auto& c : cases) EXPECT_EQ(BaseSectorsFor(c.Bytes), c.Sectors) << c.Bytes;
}

TEST(Space, AlbumWithoutPhotosNeedsThreeSectors)
{
  TAlbum album;
  // The base, the web viewer's album scripts (the index, the album's own, their folder), the album.
  EXPECT_EQ(LayoutSectors(1, {&album}), 1 + 3 + 3);
  EXPECT_EQ(MegabytesText(album.Sectors()), "0.01");
}

TEST(Space, LayoutCountsEveryPhotoFileInWholeSectors)
{
  TAlbum album;
  auto photo = std::make_unique<TPhoto>();
  photo->ImageSize = 2049;  // 2 sectors
  photo->ThumbSize = 1;     // 1 sector
  album.AddPhoto(std::move(photo));
  TAlbum other;
  EXPECT_EQ(LayoutSectors(3, {&album, &other}), 3 + 4 + (3 + 3) + 3);
  // An album's script grows with its texts.
  album.Project.Photo(0)->ImageFile = "p.jpg";
  album.Project.Photo(0)->Caption = std::string(3000, 'c');
  EXPECT_EQ(LayoutSectors(3, {&album, &other}), 3 + 5 + (3 + 3) + 3);
}

TEST(Space, FiguresInMegabytes)
{
  EXPECT_EQ(UsedText(512), "Used: 1.00 MB");
  // A layout above the capacity shows what is missing as a negative figure.
  EXPECT_EQ(AvailableText(333000, 333000 + 1024), "Available: -2.00 MB");
  // Above 4 GB the products must not wrap.
  EXPECT_EQ(UsedText(int64_t(3) << 21), "Used: 12288.00 MB");
  EXPECT_EQ(CapacityForMegabytes(700), 700u * 512);
  EXPECT_EQ(CapacityForMegabytes(999), 511488u);
}

} // namespace
} // namespace pv
