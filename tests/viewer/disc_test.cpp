// The viewer's non-window parts: reading a disc, naming and copying a saved image, zoom steps.
#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include "model/storedtext.h"
#include "platform/files.h"
#include "viewer/albumindex.h"
#include "viewer/disc.h"
#include "viewer/savecopy.h"
#include "viewer/zoom.h"
#include "viewer_fixture.h"

namespace pv::viewer {
namespace {

TEST_F(DiscTest, TitleIsTheFirstLineOfTheTitleFile)
{
  std::string title = "unchanged";
  EXPECT_FALSE(ReadDiscTitle(Root(), title));
  // A folder called title.txt exists but has no text to read. It must count as a failure, like the
  // missing file before it, and both failures must leave the caller's string as it was.
  fs::create_directory(Root() + "title.txt");
  EXPECT_FALSE(ReadDiscTitle(Root(), title));
  fs::remove(Root() + "title.txt");
  EXPECT_EQ(title, "unchanged");

  struct Case { std::string Bytes, Title; };
  // The title ends at the first \r or \n, whichever comes first, so "lone\rcr" gives "lone". An
  // empty file or an empty first line is a success with an empty title, which callers can tell
  // from a missing file by the return value.
  for (const Case& c : {Case{"Holiday 2004\r\n", "Holiday 2004"}, Case{"Holiday 2004", "Holiday 2004"},
                        Case{"first\nsecond\n", "first"}, Case{"lone\rcr", "lone"}, Case{"", ""},
                        Case{"\r\nafter an empty line", ""}}) {
    WriteFile("title.txt", c.Bytes);
    ASSERT_TRUE(ReadDiscTitle(Root(), title)) << c.Bytes;
    EXPECT_EQ(title, c.Title) << c.Bytes;
  }
}

TEST_F(DiscTest, HugeTitleFileIsReadOnlyAsFarAsATitleGoes)
{
  // One MiB without a line end: a reader that only stopped at a line end would take in the whole
  // file.
  WriteFile("title.txt", std::string(1 << 20, 'x'));
  std::string title;
  ASSERT_TRUE(ReadDiscTitle(Root(), title));
  EXPECT_LT(title.size(), std::size_t(1 << 20));
}

class AlbumIndexTest : public DiscTest {
protected:
  // The result is the error text, and an empty string means the whole list was read. Index is the
  // same object on every call, so a second Open within a test also checks that the old contents
  // are dropped.
  std::string Open() { return Index.Open(Root() + "Albums.dat"); }
  std::string Caption(int photo) const
  {
    TPhotoRecord record;
    // A failed read is reported but doesn't stop the helper, which then returns whatever caption
    // the record holds.
    EXPECT_TRUE(Index.ReadPhoto(photo, record)) << photo;
    return record.Caption;
  }
  TAlbumIndex Index;
};

TEST_F(AlbumIndexTest, IntactAlbumListIndexesEveryAlbumAndPhotoInFileOrder)
{
  WriteDisc({{"Summer", {{"a.jpg", "A", 160, 120, {"first", "second"}}, {"C:\\old\\b.jpg", "B"}}},
             {"Empty", {}},
             {"Winter", {{"c.jpg", "C"}}}});
  EXPECT_EQ(Open(), "");
  EXPECT_EQ(Index.Path(), Root() + "Albums.dat");
  ASSERT_EQ(Index.AlbumCount(), 3);
  EXPECT_EQ(Index.TotalPhotos(), 3);
  EXPECT_EQ(Index.AlbumTitle(0), "Summer");
  EXPECT_EQ(Index.AlbumTitle(2), "Winter");
  struct Case { int Album, First, Count; };
  // Photos are numbered through all albums, so First is the sum of the counts before it: 0, then
  // 2, then 2 + 0 = 2. The empty album therefore shares its first number with "Winter", and only
  // PhotoCount tells that it has no photo of its own.
  for (const Case c : {Case{0, 0, 2}, Case{1, 2, 0}, Case{2, 2, 1}}) {
    EXPECT_EQ(Index.FirstPhoto(c.Album), c.First) << c.Album;
    EXPECT_EQ(Index.PhotoCount(c.Album), c.Count) << c.Album;
  }
  TPhotoRecord photo;
  ASSERT_TRUE(Index.ReadPhoto(0, photo));
  EXPECT_EQ(photo.ImageFile, "a.jpg");
  EXPECT_EQ(photo.Caption, "A");
  EXPECT_EQ(photo.Notes(), (std::vector<std::string>{"first", "second"}));
  // The stored name comes back with its old folders still in it. Reducing it to a name on the disc
  // is left to DiscImagePath.
  EXPECT_EQ(Index.ImageFile(1), "C:\\old\\b.jpg");
  EXPECT_EQ(Caption(2), "C");

  // Opening another list replaces the first.
  WriteDisc({{"Only", {}}});
  EXPECT_EQ(Open(), "");
  EXPECT_EQ(Index.AlbumCount(), 1);
  EXPECT_EQ(Index.TotalPhotos(), 0);
}

// Little-endian bytes of value.
std::string LE(uint64_t value, int size)
{
  // The lowest byte goes first: LE(5, 4) gives 05 00 00 00. The size must not exceed 8, since
  // shifting a 64-bit value by 64 or more is undefined.
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
  return bytes;
}

TEST_F(AlbumIndexTest, DamagedAlbumListKeepsTheAlbumsBeforeTheDamageAndSaysSo)
{
  const std::string two = ListBytes({{"One", {{"a.jpg", "A"}}}, {"Two", {}}});
  // Dropping the 4-byte album count leaves one record with its 8-byte length in front, ready to be
  // put behind another count.
  const std::string oneRecord = ListBytes({{"One", {{"a.jpg", "A"}}}}).substr(4);
  struct Case {
    const char* Name;
    std::string Bytes;
    int Kept;
  };
  // Kept is the number of whole albums before the damage. A count of 5 over two records keeps 2,
  // while a count of -1 keeps none although both records are intact. The last two cases try the
  // record length from both sides: 1 << 62 runs far past the end, and -40 would pass a signed test
  // for "not longer than what is left" and lead backwards.
  const Case cases[] = {
      {"empty file", "", 0},
      {"cut inside the count", two.substr(0, 3), 0},
      {"cut inside the second record", two.substr(0, two.size() - 5), 1},
      {"count larger than the records", LE(5, 4) + two.substr(4), 2},
      {"negative count", LE(0xFFFFFFFF, 4) + two.substr(4), 0},
      {"record shorter than an album can be", LE(2, 4) + oneRecord + LE(27, 8) + std::string(27, '\0'), 1},
      {"record length past the end", LE(1, 4) + LE(uint64_t(1) << 62, 8) + "tail", 0},
      {"negative record length", LE(1, 4) + LE(uint64_t(-40), 8) + std::string(64, '\0'), 0},
  };
  for (const Case& c : cases) {
    WriteFile("Albums.dat", c.Bytes);
    const std::string error = Open();
    EXPECT_EQ(Index.AlbumCount(), c.Kept) << c.Name;
    // An error doesn't mean an empty index: the albums before the damage stay usable while the
    // message names the file.
    EXPECT_NE(error.find(Root() + "Albums.dat"), std::string::npos) << c.Name << ": " << error;
  }
}

// The index finds what the album list's own parser reads, whatever the bytes: every cut of a
// list, and records whose lengths lie.
TEST_F(AlbumIndexTest, IndexAgreesWithTheListParserOnCutAndHostileLists)
{
  const std::string list = ListBytes({{"One", {{"a.jpg", "A", 160, 120, {"note"}}, {"b.jpg", "B"}}},
                                      {"Two", {{"c.jpg", "C"}}},
                                      {"Three", {}}});
  std::vector<std::string> lists;
  // The sizes run from 0 up to and including the full length, so the intact list is compared as
  // well.
  for (std::size_t size = 0; size <= list.size(); ++size) lists.push_back(list.substr(0, size));
  // A photo count far beyond the photos; notes longer than their record; a negative string length.
  const std::string album = ListBytes({{"X", {{"x.jpg", "X"}}}}).substr(12);
  // A string is stored as a 4-byte length followed by its text. Four bytes before the text "x.jpg"
  // is thus its length, and four more before that is the album's photo count.
  const std::size_t nameAt = album.find("x.jpg") - 4, countAt = nameAt - 4;
  // The bytes are overwritten in place, so the record keeps its size and the length written in
  // front of it stays true. Only the field inside lies. The record is taken by value, which leaves
  // album intact for the next call.
  const auto listOf = [](std::string record, std::size_t at, const std::string& bytes) {
    record.replace(at, bytes.size(), bytes);
    return LE(1, 4) + LE(record.size(), 8) + record;
  };
  lists.push_back(listOf(album, countAt, LE(0x7FFFFFFF, 4)));
  lists.push_back(listOf(album, album.size() - 8, LE(uint64_t(1) << 40, 8)));  // notes past the record
  // Read as signed 32-bit numbers, 0xFFFFFFF0 is -16 and the 0x7FFFFFF0 below is 2147483632, so
  // the name's length is tried both negative and far too large.
  lists.push_back(listOf(album, nameAt, LE(0xFFFFFFF0, 4)));
  lists.push_back(listOf(album, nameAt, LE(0x7FFFFFF0, 4)));

  for (const std::string& bytes : lists) {
    WriteFile("Albums.dat", bytes);
    // The error text is ignored because most of these lists are damaged. What counts is that index
    // and parser keep the same albums and photos.
    Open();
    const TAlbumList parsed = ParseAlbumList(bytes);
    // This must stop the test on a mismatch, since the loop below uses the index's count to reach
    // into parsed.
    ASSERT_EQ(Index.AlbumCount(), int(parsed.size())) << bytes.size();
    for (int a = 0; a < Index.AlbumCount(); ++a) {
      const TProject& photos = parsed[std::size_t(a)]->Project;
      EXPECT_EQ(Index.AlbumTitle(a), parsed[std::size_t(a)]->Title) << bytes.size();
      ASSERT_EQ(Index.PhotoCount(a), photos.Count()) << bytes.size() << " album " << a;
      for (int p = 0; p < photos.Count(); ++p) {
        TPhotoRecord photo;
        // The parser numbers photos within their album and the index numbers them through the
        // whole list, hence the album's first number plus p.
        ASSERT_TRUE(Index.ReadPhoto(Index.FirstPhoto(a) + p, photo));
        EXPECT_EQ(photo.ImageFile, photos.Photo(p)->ImageFile);
        EXPECT_EQ(photo.Caption, photos.Photo(p)->Caption);
        EXPECT_EQ(photo.NotesText, photos.Photo(p)->NotesText());
      }
    }
  }
}

TEST_F(AlbumIndexTest, OverlongTextsAreCutAtACharacterBoundary)
{
  // "é" is two bytes: a cut at an odd length must not split one, or the text would read as
  // Windows-1252.
  const std::string caption = "a" + [] {
    std::string text;
    // The leading "a" puts each "é" at an odd offset, and the loop runs until the caption is
    // longer than the limit. With a limit of 10 it would add five, 11 bytes in all: a cut at 10
    // would split the last one, so the text has to end at 9.
    for (std::size_t i = 0; i < MaxShownCaption; i += 2) text += "\xC3\xA9";
    return text;
  }();
  const std::vector<std::string> notes(MaxShownNotes / 1000 + 10, std::string(998, 'n'));
  WriteDisc({{"Long", {{"a.jpg", caption, 160, 120, notes}, {"b.jpg", "after"}}}});
  ASSERT_EQ(Open(), "");
  TPhotoRecord photo;
  ASSERT_TRUE(Index.ReadPhoto(0, photo));
  EXPECT_LE(photo.Caption.size(), MaxShownCaption);
  // A UTF-8 character has at most 4 bytes, so backing up to a boundary costs at most 3. A shorter
  // caption would mean that more was cut than needed.
  EXPECT_GT(photo.Caption.size(), MaxShownCaption - 4);
  // Valid UTF-8 passes through unchanged. Half a character at the end would make the text be
  // converted from Windows-1252 and come out different.
  EXPECT_EQ(StoredTextUtf8(photo.Caption), photo.Caption);
  EXPECT_EQ(photo.Caption, caption.substr(0, photo.Caption.size()));
  EXPECT_LE(photo.NotesText.size(), MaxShownNotes);
  EXPECT_GT(photo.NotesText.size(), MaxShownNotes - 4);
  // The record after them is found in its place.
  EXPECT_EQ(Caption(1), "after");
}

TEST_F(AlbumIndexTest, MissingAlbumListIsAnErrorNamingTheFile)
{
  const std::string error = Open();
  EXPECT_EQ(Index.AlbumCount(), 0);
  EXPECT_NE(error.find(Root() + "Albums.dat"), std::string::npos) << error;
}

TEST_F(AlbumIndexTest, AlbumListOfNoAlbumsIsNoError)
{
  // Four zero bytes are a complete list with a count of 0, whereas a file of no bytes is an error.
  // Both leave AlbumCount at 0, so only the returned text tells them apart.
  WriteFile("Albums.dat", LE(0, 4));
  EXPECT_EQ(Open(), "");
  EXPECT_EQ(Index.AlbumCount(), 0);
}

TEST_F(DiscTest, StoredNamesStayInsideTheirFolders)
{
  struct Case { std::string Stored, Image; };
  for (const Case& c : {Case{"a.jpg", Root() + "Images/a.jpg"}, Case{"C:\\Photos\\a.jpg", Root() + "Images/a.jpg"},
                        Case{"../../etc/passwd", Root() + "Images/passwd"}, Case{"..", ""}, Case{"", ""},
                        Case{"dir\\..", ""}, Case{std::string("a\0b", 3), ""}}) {
    EXPECT_EQ(DiscImagePath(Root(), c.Stored), c.Image) << c.Stored;
    const std::string thumb = c.Image.empty() ? "" : Root() + "Thumbs/" + BareName(c.Stored);
    EXPECT_EQ(DiscThumbPath(Root(), c.Stored), thumb) << c.Stored;
  }
}

TEST_F(DiscTest, FilesAreFoundInAnyLetterCaseButNeverOffTheDisc)
{
  // From here on the names on the disc differ in case from those the viewer asks for. The results
  // must carry the spelling found on the disc, for the folder as well as the file.
  fs::rename(Root() + "Images", Root() + "IMAGES");
  fs::rename(Root() + "Thumbs", Root() + "thumbs");
  WriteFile("ALBUMS.DAT", ListBytes({{"One", {{"beach.jpg", "Beach"}}}}));
  WriteFile("TITLE.TXT", "Holiday\r\n");
  WriteFile("IMAGES/BEACH.JPG", "image");
  WriteFile("thumbs/Beach.Jpg", "thumb");
  std::string title;
  ASSERT_TRUE(ReadDiscTitle(Root(), title));
  EXPECT_EQ(title, "Holiday");
  TAlbumIndex index;
  EXPECT_EQ(index.Open(FindInFolder(Root(), "Albums.dat")), "");
  EXPECT_EQ(index.AlbumCount(), 1);
  EXPECT_EQ(DiscImagePath(Root(), "beach.jpg"), Root() + "IMAGES/BEACH.JPG");
  EXPECT_EQ(DiscThumbPath(Root(), "beach.jpg"), Root() + "thumbs/Beach.Jpg");
  // The exact name wins; a name found nowhere is the exact path, which then fails to open.
  WriteFile("IMAGES/beach.jpg", "exact");
  EXPECT_EQ(DiscImagePath(Root(), "beach.jpg"), Root() + "IMAGES/beach.jpg");
  // The folder is still matched to IMAGES even though the file isn't found, and the file's name
  // stays as it was asked for.
  EXPECT_EQ(DiscImagePath(Root(), "none.jpg"), Root() + "IMAGES/none.jpg");
  // A link is not an entry of the disc's own.
  TTempFolder elsewhere;
  elsewhere.Write("SECRET.JPG", "x");
  fs::create_directory_symlink(elsewhere.Path(), Root() + "IMAGES/LINKED");
  // LINKED would match but for its case. Since links are passed over, the result keeps the asked
  // spelling and doesn't lead to the folder outside the disc.
  EXPECT_EQ(FindInFolder(Root() + "IMAGES", "linked"), Root() + "IMAGES/linked");
}

TEST(JoinLines, GluesOrSeparatesTheNoteLines)
{
  EXPECT_EQ(JoinLines({"first line", "second"}), "first linesecond");
  EXPECT_EQ(JoinLines({"first line", "second"}, "\n"), "first line\nsecond");
  EXPECT_EQ(JoinLines({}, "\n"), "");
  // The separator goes between lines, not after each one, so two empty lines give a single line
  // break.
  EXPECT_EQ(JoinLines({"", ""}, "\n"), "\n");
}

TEST(JpegTargetName, AnotherExtensionBecomesJpg)
{
  struct Case { std::string Chosen, Target; };
  // An extension of .jpg in either case is kept as typed. Otherwise the last extension is
  // replaced, so x.tar.gz loses only .gz, but a doubled one such as .png.png goes as a whole. A
  // bare dot at the end counts as an empty extension.
  for (const Case& c : {Case{"/home/u/copy.png", "/home/u/copy.jpg"}, Case{"/home/u/copy", "/home/u/copy.jpg"},
                        Case{"/home/u/copy.jpg", "/home/u/copy.jpg"}, Case{"/home/u/copy.JPG", "/home/u/copy.JPG"},
                        Case{"/home/u/x.tar.gz", "/home/u/x.tar.jpg"}, Case{"/home/u/copy.", "/home/u/copy.jpg"},
                        Case{"/home/u/a.png.png", "/home/u/a.jpg"},
                        // Only the file's own extension counts, not a dot in a folder name.
                        Case{"/home/u/a.png/copy.png", "/home/u/a.png/copy.jpg"},
                        Case{"/home/u/v1.5/copy", "/home/u/v1.5/copy.jpg"}}) {
    EXPECT_EQ(JpegTargetName(c.Chosen), c.Target) << c.Chosen;
  }
}

class CopyImageTest : public DiscTest {
protected:
  std::string Bytes(const std::string& path)
  {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
  }
  // A folder apart from the disc's, so that what a copy leaves behind can be counted without the
  // disc's own files.
  TTempFolder Target;
};

TEST_F(CopyImageTest, CopiesByteForByteAndReplacesAnOldFile)
{
  const std::string source = Root() + "Images/a.jpg";
  SaveJpeg(Plain(64, 48, 0xFF102030), source, 75);
  Target.Write("copy.jpg", "an old file");
  CopyImageFile(source, Target.File("copy.jpg"));
  // Equal bytes show that the image is copied as it is and not decoded and saved again, which
  // would lose quality.
  EXPECT_EQ(Bytes(Target.File("copy.jpg")), Bytes(source));
  // Nothing is left behind beside the copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(Target.Path()), fs::directory_iterator()), 1);
}

TEST_F(CopyImageTest, FailureNamesTheFileAndLeavesTheTargetAlone)
{
  Target.Write("copy.jpg", "keep me");
  try {
    CopyImageFile(Root() + "Images/missing.jpg", Target.File("copy.jpg"));
    // Reached only when nothing was thrown. Without it, a copy that wrongly succeeded would pass
    // the test in silence.
    ADD_FAILURE() << "no error for a missing source";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(Root() + "Images/missing.jpg"), std::string::npos) << error.what();
  }
  // The old file must survive a failed copy, so the target can't be emptied before the source is
  // known to be readable.
  EXPECT_EQ(Bytes(Target.File("copy.jpg")), "keep me");

  const std::string source = Root() + "Images/a.jpg";
  WriteFile("Images/a.jpg", "jpeg bytes");
  // The parent folder doesn't exist and isn't created for the copy. This time the source is
  // readable, so the message has to name the target.
  const std::string nowhere = Target.File("no such folder/copy.jpg");
  try {
    CopyImageFile(source, nowhere);
    ADD_FAILURE() << "no error for a target that cannot be written";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(nowhere), std::string::npos) << error.what();
  }
}

TEST(Zoom, PositionsAndScales)
{
  // The scale is 10 to the power of position / 100: each 100 steps are a factor of ten, and -70
  // gives 10^-0.7, about 0.1995.
  EXPECT_FLOAT_EQ(ZoomScale(0), 1.0f);
  EXPECT_FLOAT_EQ(ZoomScale(100), 10.0f);
  EXPECT_FLOAT_EQ(ZoomScale(-100), 0.1f);
  EXPECT_NEAR(ZoomScale(-70), 0.1995f, 0.0001f);

  struct Case { float Scale; int Position; };
  // The way back is 100 times the base-10 logarithm, rounded and held within -100 to 100: 0.2
  // gives -69.9 and so -70, 0.9966 gives -0.15 and so 0, and 0.05 gives -130 and so -100. Zero,
  // negative numbers and NaN have no usable logarithm and go to the lowest position.
  for (const Case c : {Case{1.0f, 0}, Case{0.2f, -70}, Case{10.0f, 100}, Case{0.1f, -100}, Case{0.05f, -100},
                       Case{50.0f, 100}, Case{0.0f, -100}, Case{-1.0f, -100}, Case{NAN, -100}, Case{0.9966f, 0}}) {
    EXPECT_EQ(ZoomPosition(c.Scale), c.Position) << c.Scale;
  }
}

TEST(Zoom, FitShrinksOnlyWhatDoesNotFit)
{
  // The scale is the room divided by the image's size, 600 / 3000 = 0.2, but never above 1: an
  // image of 300 would give 2 and stays at its own size. A zero on either side also gives 1, which
  // avoids a scale of 0 and a division by zero.
  EXPECT_FLOAT_EQ(FitScale(600, 3000), 0.2f);
  EXPECT_FLOAT_EQ(FitScale(600, 600), 1.0f);
  EXPECT_FLOAT_EQ(FitScale(600, 300), 1.0f);
  EXPECT_FLOAT_EQ(FitScale(0, 300), 1.0f);
  EXPECT_FLOAT_EQ(FitScale(600, 0), 1.0f);
}

} // namespace
} // namespace pv::viewer
