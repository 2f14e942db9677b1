/*
 * Checks how a list of albums is turned into bytes and read back: a count, then records that each
 * follow their own length. The expected bytes are built by hand from the I32 and I64 helpers, so
 * an error made alike by writer and reader still shows. The length lets reading go on past a
 * damaged record, while a count or length that does not fit ends the read and keeps the albums
 * before it.
 */
#include "model/albumlist.h"

#include <gtest/gtest.h>

#include "../temp_folder.h"

namespace pv {
namespace {

std::string I32(int32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// The low half goes first: I64(58) is the byte 58 followed by seven zero bytes.
std::string I64(int64_t v) { return I32(int32_t(v)) + I32(int32_t(v >> 32)); }

void Fill(TAlbum& album, const std::string& title)
{
  album.Title = title;
  album.FileName = "20261215090559.alb";
  album.Project.Reset(true);
}

TEST(AlbumList, EachRecordFollowsItsLength)
{
  TAlbum a, b;
  Fill(a, "Trip");
  Fill(b, "Home");
  const std::string bytes = AlbumListBytes({&a, &b});
  // Both titles have four letters, so both records are 58 bytes long.
  EXPECT_EQ(bytes, I32(2) + I64(58) + a.ToBytes() + I64(58) + b.ToBytes());

  const TAlbumList albums = ParseAlbumList(bytes);
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_EQ(albums[0]->Title, "Trip");
  EXPECT_EQ(albums[1]->Title, "Home");
}

TEST(AlbumList, DamageInsideARecordDoesNotShiftTheNext)
{
  TAlbum a, b;
  Fill(a, "Trip");
  Fill(b, "Home");
  // The damage keeps the record's size, so the length in front of it still leads to the next
  // record.
  std::string damaged = a.ToBytes();
  damaged.replace(damaged.size() - 4, 4, I32(5));  // claims five photos it does not hold
  const std::string record = b.ToBytes();
  const TAlbumList albums =
      ParseAlbumList(I32(2) + I64(int64_t(damaged.size())) + damaged + I64(int64_t(record.size())) + record);
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_EQ(albums[0]->Title, "Trip");
  EXPECT_EQ(albums[1]->Title, "Home");
}

TEST(AlbumList, ARecordOfExactlyTheMinimumLengthIsRead)
{
  TAlbum a, empty, b;
  Fill(a, "Trip");
  Fill(b, "Home");
  empty.Project.Name.clear();  // every string empty, no photos: the smallest record there is
  ASSERT_EQ(empty.ToBytes().size(), size_t(MinAlbumRecord));
  // The smallest record sits between two others: were its length refused, the read would end there
  // with one album.
  const TAlbumList albums = ParseAlbumList(AlbumListBytes({&a, &empty, &b}));
  ASSERT_EQ(albums.size(), 3u);
  EXPECT_EQ(albums[1]->Title, "");
  EXPECT_EQ(albums[2]->Title, "Home");
}

TEST(AlbumList, StopsAtACountOrLengthThatDoesNotFit)
{
  TAlbum a;
  Fill(a, "Trip");
  const std::string record = I64(58) + a.ToBytes();
  const std::pair<std::string, size_t> cases[] = {
      // A bad length in the middle ends the read: what follows it cannot be trusted.
      {I32(3) + record + I64(27) + std::string(27, 'x') + record, 1},
      {I32(3) + record + I64(20) + record, 1},
      {"", 0},
      {I32(0) + record, 0},
      {I32(-1) + record, 0},
      {I32(1000000) + record, 1},                       // count larger than the file
      {I32(2) + record + I64(int64_t(1) << 40), 1},
      {I32(2) + record + I64(27) + std::string(27, 'x'), 1},  // below the 28-byte minimum
      {I32(2) + record + I64(-58), 1},
      {I32(1) + I64(58) + a.ToBytes().substr(0, 57), 0},  // record cut off
  };
  for (const auto& [bytes, count] : cases) EXPECT_EQ(ParseAlbumList(bytes).size(), count) << bytes.size();
}

TEST(AlbumList, MissingFileGivesNoAlbums)
{
  TTempFolder dir;
  EXPECT_TRUE(LoadAlbumList(dir.File("Albums.dat")).empty());
}

} // namespace
} // namespace pv
