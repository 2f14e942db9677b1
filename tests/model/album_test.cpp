/*
 * Checks how albums and photos are stored: the exact byte layout, tolerance of damaged files,
 * sector counts and the loading of a folder of albums. Expected records are put together by small
 * builders in this file and compared with what the classes write, then read back through the same
 * classes. Fields whose names begin with Reserved are carried through unchanged, and texts stay in
 * the bytes they were stored with.
 */
#include "model/album.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "model/bytes.h"
#include "model/storedtext.h"
#include "platform/files.h"

namespace pv {
namespace {

// Little-endian field builders, written out independently of the code under test.
std::string I32(int32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// The low half comes first, which makes the 8 bytes little-endian as a whole.
std::string I64(int64_t v) { return I32(int32_t(v)) + I32(int32_t(v >> 32)); }
// A text is a 32-bit byte count followed by the bytes, with no terminator, so an empty text is 4
// zero bytes.
std::string Str(const std::string& s) { return I32(int32_t(s.size())) + s; }

std::unique_ptr<TPhoto> MakePhoto(const std::string& file, const std::string& caption)
{
  auto photo = std::make_unique<TPhoto>();
  photo->ImageFile = file;
  photo->Caption = caption;
  return photo;
}

TEST(AlbumRecord, WorkedSizeExampleIs58Bytes)
{
  TAlbum album;
  album.Title = "Trip";
  album.FileName = "20261215090559.alb";
  album.Project.Reset(true);
  // Title 8, empty reserved text 4, file name 22, two numbers 8, project name "Untitled" 12 and
  // photo count 4 make 58.
  EXPECT_EQ(album.ToBytes().size(), 58u);
  EXPECT_EQ(album.Sectors(), 3u);
}

TEST(AlbumRecord, MatchesTheByteLayoutExactly)
{
  TAlbum album;
  album.Title = "Summer";
  album.ReservedText = "rt";
  album.ReservedValue = -2;
  album.FileName = "20260701120000.alb";
  album.Position = 3;
  album.Project.Name = "Untitled";
  auto photo = MakePhoto("2026070100000.jpg", "Beach");
  photo->ReservedText = "r";
  photo->ReservedData = {1, 2, 3, 4, 5, 6, 7, 8};
  photo->ImageSize = 0x01020304;
  // This size is above the signed 32-bit range; it must keep its bit pattern and come back
  // unsigned.
  photo->ThumbSize = 4000000000u;
  photo->SetNotes({"Hot", ""});
  album.AddPhoto(std::move(photo));
  album.AddPhoto(MakePhoto("b.jpg", ""));

  const std::string golden =
      Str("Summer") + Str("rt") + Str("20260701120000.alb") + I32(-2) + I32(3) + Str("Untitled") + I32(2) +
      Str("2026070100000.jpg") + Str("Beach") + Str("r") + std::string("\1\2\3\4\5\6\7\x08", 8) +
      I32(0x01020304) + I32(int32_t(4000000000u)) + I64(7) + "Hot\r\n\r\n" +
      Str("b.jpg") + Str("") + Str("") + std::string(8, '\0') + I32(0) + I32(0) + I64(0);
  EXPECT_EQ(album.ToBytes(), golden);

  TAlbum loaded;
  EXPECT_TRUE(loaded.LoadFromBytes(golden));
  EXPECT_EQ(loaded.ToBytes(), golden);
  ASSERT_EQ(loaded.Project.Count(), 2);
  EXPECT_EQ(*loaded.Project.Photo(0), *album.Project.Photo(0));
  EXPECT_EQ(loaded.Project.Photo(0)->Notes(), (std::vector<std::string>{"Hot", ""}));
}

TEST(PhotoRecord, NotesAreWrittenWithCrLfAfterEveryLine)
{
  // No lines and one empty line are different: the first stores length 0, the second a lone CR LF
  // of 2 bytes.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, I64(0)},
      {{""}, I64(2) + "\r\n"},
      {{"a", "b"}, I64(6) + "a\r\nb\r\n"},
  };
  for (const auto& [lines, tail] : cases) {
    TPhoto photo;
    photo.SetNotes(lines);
    TByteWriter out;
    photo.SaveToStream(out);
    // An empty photo has 28 bytes before its notes: three empty texts of 4, 8 reserved bytes and
    // two sizes of 4.
    EXPECT_EQ(out.Bytes().substr(28), tail);
  }
}

TEST(PhotoRecord, NotesSplitAtAnyLineEndAndStopAtNul)
{
  // A line end closes a line, so a final one adds no empty line. The texts with a NUL need an
  // explicit length, because a plain literal would be cut there.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {std::string("a\rb\nc"), {"a", "b", "c"}},
      {std::string("a\r\n\r\nb\r\n"), {"a", "", "b"}},
      {std::string("a\n\nb"), {"a", "", "b"}},
      {std::string("ab\0cd\r\n", 7), {"ab"}},
      {std::string("\0", 1), {}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitNotes(text), lines) << text;
}

TEST(PhotoRecord, NonPositiveNotesLengthKeepsNotesAndReadsOn)
{
  // A length of -5 means no notes and no bytes to pass over, so the second record must start right
  // behind it. A reader that moved by the length would lose its place.
  const std::string record = Str("x.jpg") + Str("c") + Str("") + std::string(8, '\0') + I32(1) + I32(2) + I64(-5);
  const std::string twice = record + record;
  TByteReader in(twice);
  TPhoto first, second;
  EXPECT_TRUE(first.LoadFromStream(in));
  EXPECT_TRUE(first.Notes().empty());
  EXPECT_TRUE(second.LoadFromStream(in));
  EXPECT_EQ(second.ThumbSize, 2u);
}

TEST(Sectors, RoundUpTo2048ByteSectors)
{
  // The largest value guards against overflow: adding 2047 in 32 bits would wrap around and give 0
  // sectors instead of 0x200000.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {2048, 1}, {2049, 2}, {4096, 2}, {0xFFFFFFFF, 0x200000}};
  for (const auto& [bytes, sectors] : cases) {
    TPhoto photo;
    photo.ImageSize = bytes;
    photo.ThumbSize = bytes;
    EXPECT_EQ(photo.ImageSectors(), sectors) << bytes;
    EXPECT_EQ(photo.ThumbSectors(), sectors) << bytes;
  }
  TAlbum album;
  auto photo = MakePhoto("a.jpg", "");
  photo->ImageSize = 2049;
  photo->ThumbSize = 10;
  album.AddPhoto(std::move(photo));
  // An album without photos already takes 3 sectors. The image of 2049 bytes adds 2 and the
  // thumbnail of 10 bytes adds 1.
  EXPECT_EQ(album.Sectors(), 6u);
}

TEST(Project, PhotoOutOfRangeIsNone)
{
  TProject project;
  project.Add(MakePhoto("a.jpg", "A"));
  EXPECT_EQ(project.Photo(-1), nullptr);
  EXPECT_EQ(project.Photo(project.Count()), nullptr);
  EXPECT_NE(project.Photo(0), nullptr);
  // The entry text is the caption, not the file name.
  EXPECT_EQ(project.EntryText(0), "A");
}

TEST(Photo, CopyHasEveryFieldAndItsOwnNotes)
{
  TPhoto source;
  source.ImageFile = "a.jpg";
  source.Caption = "c";
  source.ReservedText = "r";
  source.ReservedData = {9, 8, 7, 6, 5, 4, 3, 2};
  source.ImageSize = 5;
  source.ThumbSize = 6;
  source.SetNotes({"n"});
  TPhoto copy(source);
  EXPECT_EQ(copy, source);
  // Changing the copy must leave the source with one line, which fails if the two share their
  // notes.
  copy.SetNotes({"n", "more"});
  EXPECT_EQ(source.Notes().size(), 1u);
}

TEST(AlbumFile, RoundTripKeepsEveryFieldButTakesTheFileName)
{
  TTempFolder dir;
  TAlbum album;
  album.Title = "T";
  album.ReservedText = "keep";
  album.ReservedValue = 77;
  album.FileName = "stored-name.alb";
  album.Position = 4;
  auto photo = MakePhoto("p.jpg", "P");
  photo->ReservedData[0] = 0xAB;
  album.AddPhoto(std::move(photo));
  ASSERT_TRUE(album.SaveToFile(dir.File("real.alb")));

  TAlbum loaded(dir.File("real.alb"));
  // The name comes from the path, not from the record, so a renamed file is known by its present
  // name.
  EXPECT_EQ(loaded.FileName, "real.alb");
  EXPECT_EQ(loaded.Title, "T");
  EXPECT_EQ(loaded.ReservedText, "keep");
  EXPECT_EQ(loaded.ReservedValue, 77);
  EXPECT_EQ(loaded.Position, 4);
  ASSERT_EQ(loaded.Project.Count(), 1);
  EXPECT_EQ(*loaded.Project.Photo(0), *album.Project.Photo(0));
}

TEST(AlbumFile, DamagedFilesKeepWhatWasReadBeforeTheDamage)
{
  const std::string head = Str("Title") + Str("") + Str("f.alb") + I32(0) + I32(9) + Str("Untitled");
  // One whole record is 42 bytes. Cut to 30 it ends after the image size, before the thumbnail
  // size.
  const std::string photo = Str("a.jpg") + Str("A") + Str("") + std::string(8, '\0') + I32(1) + I32(1) + I64(0);
  struct Case {
    const char* what;
    std::string bytes;
    std::string title;
    int photos;
  } cases[] = {
      {"empty file", "", "", 0},
      {"cut in the title", Str("Title").substr(0, 6), "", 0},
      {"negative title length", I32(-1) + "xxxx", "", 0},
      {"huge title length", I32(0x7FFFFFFF) + "abc", "", 0},
      {"count without photos", head + I32(1000000), "Title", 0},
      {"second photo cut off", head + I32(2) + photo + photo.substr(0, 30), "Title", 1},
      {"notes longer than the file", head + I32(1) + photo.substr(0, photo.size() - 8) + I64(1000) + "ab", "Title", 0},
      {"negative count", head + I32(-3) + photo, "Title", 0},
  };
  TTempFolder dir;
  // A field counts only when it is complete: "Title" cut after two letters gives an empty title,
  // not "Ti", and a photo that ends early is dropped whole while earlier ones stay. A count is not
  // believed either; a million announced photos without data load as none.
  for (const auto& c : cases) {
    dir.Write("x.alb", c.bytes);
    TAlbum album(dir.File("x.alb"));
    EXPECT_EQ(album.Title, c.title) << c.what;
    EXPECT_EQ(album.Project.Count(), c.photos) << c.what;
    EXPECT_EQ(album.FileName, "x.alb") << c.what;
  }
}

TEST(LoadAlbums, SortsByPositionAndSkipsFolders)
{
  TTempFolder dir;
  // Saved out of order, so the sorted result cannot come from the order of creation.
  for (int position : {5, 0, 2}) {
    TAlbum album;
    album.Position = position;
    album.Title = "P" + std::to_string(position);
    ASSERT_TRUE(album.SaveToFile(dir.File(album.Title + ".alb")));
  }
  std::filesystem::create_directory(dir.File("dir.alb"));
  const TAlbumList albums = LoadAlbums(dir.Path());
  ASSERT_EQ(albums.size(), 3u);
  EXPECT_EQ(albums[0]->Title, "P0");
  EXPECT_EQ(albums[1]->Title, "P2");
  EXPECT_EQ(albums[2]->Title, "P5");
}

TEST(LoadAlbums, WithoutPhotosReadsOnlyTheHeads)
{
  TTempFolder dir;
  for (int position : {2, 1}) {
    TAlbum album;
    album.Position = position;
    album.Title = "P" + std::to_string(position);
    // Each of these albums has a photo, so the count of 0 at the end shows that the photos were
    // left unread.
    album.AddPhoto(std::make_unique<TPhoto>());
    ASSERT_TRUE(album.SaveToFile(dir.File(album.Title + ".alb")));
  }
  // Cut off within its head: what came before the cut is kept, the position is 0.
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(dir.File("P1.alb"), bytes));
  // Six bytes are the length and the two letters of "P1", so the title is whole and the position
  // is missing. Position 0 then sorts this file first.
  dir.Write("cut.alb", bytes.substr(0, 6));
  // A head longer than the start of a file that is read first.
  TAlbum longTitle;
  longTitle.Title = std::string(10000, 'x');
  longTitle.Position = 3;
  ASSERT_TRUE(longTitle.SaveToFile(dir.File("long.alb")));
  const TAlbumList albums = LoadAlbums(dir.Path(), false);
  ASSERT_EQ(albums.size(), 4u);
  EXPECT_EQ(albums[3]->Title, longTitle.Title);
  EXPECT_EQ(albums[3]->Position, 3);
  EXPECT_EQ(albums[0]->FileName, "cut.alb");
  EXPECT_EQ(albums[1]->Title, "P1");
  EXPECT_EQ(albums[1]->FileName, "P1.alb");
  EXPECT_EQ(albums[2]->Title, "P2");
  EXPECT_EQ(albums[2]->Position, 2);
  for (const auto& album : albums) EXPECT_EQ(album->Project.Count(), 0);
}

TEST(AlbumFile, WindowsAlbumShowsItsCodePageTextsAndSavesBackByteIdentical)
{
  std::string original;
  ASSERT_TRUE(ReadWholeFile(PV_TEST_DATA "/model/windows_cp1252.alb", original));
  TTempFolder dir;
  dir.Write("20031224183000.alb", original);  // the name it was saved under
  // Loading takes the file name from the path, so the copy needs the stored name for the bytes to
  // come out equal.
  const TAlbum album(dir.File("20031224183000.alb"));
  EXPECT_EQ(StoredTextUtf8(album.Title), "Café Müller – Köln");
  ASSERT_EQ(album.Project.Count(), 2);
  EXPECT_EQ(StoredTextUtf8(album.Project.Photo(0)->Caption), "Straße am Dom");
  EXPECT_EQ(album.Project.Photo(0)->Notes(),
            (std::vector<std::string>{"„Glühwein“ für 2,50 €", "", "Ümlaute: äöüß"}));
  EXPECT_EQ(StoredTextUtf8(album.Project.Photo(1)->Caption), "Œuvre No 5");
  // Texts are converted to UTF-8 for display alone. Saving converted text would change lengths and
  // bytes.
  EXPECT_EQ(album.ToBytes(), original);
}

TEST(AlbumFile, NotesGoBackWithTheBytesTheyWereReadWith)
{
  // Lone line ends and text after a NUL are not what this program writes, but they are kept.
  const std::string notes("a\rb\nc\0tail", 10);
  const std::string record = Str("x.jpg") + Str("c") + Str("") + std::string(8, '\0') + I32(1) + I32(2) +
                             I64(int64_t(notes.size())) + notes;
  TByteReader in(record);
  TPhoto photo;
  ASSERT_TRUE(photo.LoadFromStream(in));
  EXPECT_EQ(photo.Notes(), (std::vector<std::string>{"a", "b", "c"}));
  TByteWriter out;
  photo.SaveToStream(out);
  // Unchanged notes are written from the bytes that were read. Built again from their lines they
  // would get CR LF ends and lose the text after the NUL.
  EXPECT_EQ(out.Bytes(), record);
}

TEST(LoadAlbums, ABackslashIsPartOfTheFileName)
{
#ifdef _WIN32
  GTEST_SKIP() << "on Windows \\ separates folders, so no file name holds one";
#endif
  TTempFolder dir;
  for (const char* name : {"x\\b.alb", "b.alb"}) {
    TAlbum album;
    album.Title = name;
    ASSERT_TRUE(album.SaveToFile(dir.File(name)));
  }
  const TAlbumList albums = LoadAlbums(dir.Path());
  ASSERT_EQ(albums.size(), 2u);
  // Both albums have position 0, so no order is expected; each one's title tells which file name
  // it must have.
  for (const auto& album : albums) EXPECT_EQ(album->FileName, album->Title);
}

TEST(LoadAlbums, FolderWithoutAlbumsGivesNone)
{
  TTempFolder dir;
  // A file with another extension must not be taken for an album.
  dir.Write("notes.txt", "x");
  EXPECT_TRUE(LoadAlbums(dir.Path()).empty());
}

} // namespace
} // namespace pv
