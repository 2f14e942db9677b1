/*
 * Tests the journal's byte form by round trips and by refusals. SampleJournal supplies albums that
 * JournalBytes writes and ParseJournal must give back unchanged; the same bytes, cut or altered,
 * must give no journal at all. Sealed puts a matching checksum on a hand-made body, so
 * ParseJournal has to refuse such a body for its content and not for its header.
 */
#include "model/journal.h"

#include <gtest/gtest.h>

#include "model/bytes.h"

namespace pv {
namespace {

TJournal SampleJournal()
{
  TJournal journal;
  journal.Time = 1797570000;
  journal.AlbumDir = "/home/me/Pictures/Pictorvale/Albums/";
  for (const char* name : {"20261201100000.alb", "20261202100000.alb"}) {
    auto album = std::make_unique<TAlbum>();
    album->FileName = name;
    album->Title = std::string("Title of ") + name;
    // Both albums carry 7, which matches neither one's place in the list, so a renumbering would
    // show in the comparison.
    album->Position = 7;
    album->Project.Name = "Untitled";
    auto photo = std::make_unique<TPhoto>();
    photo->ImageFile = "2026120100000.jpg";
    photo->Caption = "Caf\xe9";  // a Windows-1252 text stays as its bytes
    // The empty middle line has to survive the round trip too.
    photo->SetNotes({"first line", "", "third"});
    photo->ImageSize = 123456;
    album->AddPhoto(std::move(photo));
    journal.Albums.push_back(std::move(album));
  }
  journal.Albums.push_back(std::make_unique<TAlbum>());
  journal.Albums.back()->FileName = "empty.alb";
  return journal;
}

// Bytes with a valid header around body, as a foreign program cannot make by accident.
std::string Sealed(const std::string& body)
{
  TByteWriter out;
  out.WriteRaw("PVRJ");
  out.WriteU32(1);
  // The checksum covers the body alone, not the fields written before it.
  out.WriteU32(JournalChecksum(body));
  out.WriteRaw(body);
  return out.Bytes();
}

TEST(Journal, KeepsEveryAlbumAndPhotoFieldExactly)
{
  const TJournal journal = SampleJournal();
  const std::string bytes = JournalBytes(journal);
  const std::optional<TJournal> read = ParseJournal(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Time, journal.Time);
  EXPECT_EQ(read->AlbumDir, journal.AlbumDir);
  ASSERT_EQ(read->Albums.size(), journal.Albums.size());
  for (size_t i = 0; i < journal.Albums.size(); ++i) EXPECT_EQ(read->Albums[i]->ToBytes(), journal.Albums[i]->ToBytes());
  EXPECT_EQ(JournalBytes(*read), bytes);
}

TEST(Journal, RefusesEveryCutAndEveryChangedByte)
{
  const std::string bytes = JournalBytes(SampleJournal());
  for (size_t size = 0; size < bytes.size(); ++size) EXPECT_FALSE(ParseJournal(bytes.substr(0, size))) << size;
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    // One flipped bit has to be enough, and the loop reaches the header bytes as well as the body.
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_FALSE(ParseJournal(changed)) << at;
  }
  EXPECT_FALSE(ParseJournal(bytes + '\0'));
}

TEST(Journal, RefusesWellSealedBodiesThatDoNotHold)
{
  TByteWriter head;
  head.WriteI64(1);
  head.WriteString("/albums/");
  const auto album = [](const std::string& fileName) {
    TAlbum one;
    one.FileName = fileName;
    const std::string record = one.ToBytes();
    TByteWriter out;
    out.WriteI64(static_cast<int64_t>(record.size()));
    out.WriteRaw(record);
    return out.Bytes();
  };
  const auto count = [](int32_t n) {
    TByteWriter out;
    out.WriteI32(n);
    return out.Bytes();
  };
  // The unaltered pieces must parse first; otherwise the refusals below could come from the pieces
  // themselves.
  ASSERT_TRUE(ParseJournal(Sealed(head.Bytes() + count(1) + album("a.alb"))));
  const std::pair<const char*, std::string> cases[] = {
      {"more albums counted than present", head.Bytes() + count(2) + album("a.alb")},
      {"a huge count", head.Bytes() + count(0x7FFFFFFF)},
      {"a negative count", head.Bytes() + count(-1)},
      {"an album file outside its folder", head.Bytes() + count(1) + album("../a.alb")},
      {"an album without a file name", head.Bytes() + count(1) + album("")},
      {"bytes after the last album", head.Bytes() + count(1) + album("a.alb") + "x"},
      {"an album record with bytes to spare", [&] {
         std::string record = album("a.alb");
         // Adding one to the low byte of the length takes the extra x into the record, so the list
         // around it fits and the record itself has a byte left over.
         record[0] = static_cast<char>(record[0] + 1);
         return head.Bytes() + count(1) + record + "x";
       }()},
  };
  for (const auto& [what, body] : cases) EXPECT_FALSE(ParseJournal(Sealed(body))) << what;
}

} // namespace
} // namespace pv
