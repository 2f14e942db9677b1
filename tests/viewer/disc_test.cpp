// The viewer's non-window parts: reading a disc, naming and copying a saved image, zoom steps.
#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include "platform/files.h"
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
  fs::create_directory(Root() + "title.txt");
  EXPECT_FALSE(ReadDiscTitle(Root(), title));
  fs::remove(Root() + "title.txt");
  EXPECT_EQ(title, "unchanged");

  struct Case { std::string Bytes, Title; };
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
  WriteFile("title.txt", std::string(1 << 20, 'x'));
  std::string title;
  ASSERT_TRUE(ReadDiscTitle(Root(), title));
  EXPECT_LT(title.size(), std::size_t(1 << 20));
}

TEST_F(DiscTest, IntactAlbumListLoadsEveryAlbumInFileOrder)
{
  WriteDisc({{"Summer", {{"a.jpg", "A"}, {"b.jpg", "B"}}}, {"Empty", {}}, {"Winter", {{"c.jpg", "C"}}}});
  const TDiscAlbums disc = LoadDiscAlbums(Root());
  EXPECT_EQ(disc.Error, "");
  ASSERT_EQ(disc.Albums.size(), 3u);
  EXPECT_EQ(disc.Albums[0]->Title, "Summer");
  EXPECT_EQ(disc.Albums[0]->Project.Count(), 2);
  EXPECT_EQ(disc.Albums[1]->Project.Count(), 0);
  EXPECT_EQ(disc.Albums[2]->Project.Photo(0)->Caption, "C");
}

// Little-endian bytes of value.
std::string LE(uint64_t value, int size)
{
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
  return bytes;
}

TEST_F(DiscTest, DamagedAlbumListKeepsTheAlbumsBeforeTheDamageAndSaysSo)
{
  const std::string two = ListBytes({{"One", {{"a.jpg", "A"}}}, {"Two", {}}});
  const std::string oneRecord = ListBytes({{"One", {{"a.jpg", "A"}}}}).substr(4);
  struct Case {
    const char* Name;
    std::string Bytes;
    std::size_t Kept;
  };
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
    const TDiscAlbums disc = LoadDiscAlbums(Root());
    EXPECT_EQ(disc.Albums.size(), c.Kept) << c.Name;
    EXPECT_NE(disc.Error.find(Root() + "Albums.dat"), std::string::npos) << c.Name << ": " << disc.Error;
  }
}

TEST_F(DiscTest, MissingAlbumListIsAnErrorNamingTheFile)
{
  const TDiscAlbums disc = LoadDiscAlbums(Root());
  EXPECT_TRUE(disc.Albums.empty());
  EXPECT_NE(disc.Error.find(Root() + "Albums.dat"), std::string::npos) << disc.Error;
}

TEST_F(DiscTest, AlbumListOfNoAlbumsIsNoError)
{
  WriteFile("Albums.dat", LE(0, 4));
  const TDiscAlbums disc = LoadDiscAlbums(Root());
  EXPECT_TRUE(disc.Albums.empty());
  EXPECT_EQ(disc.Error, "");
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
  fs::rename(Root() + "Images", Root() + "IMAGES");
  fs::rename(Root() + "Thumbs", Root() + "thumbs");
  WriteFile("ALBUMS.DAT", ListBytes({{"One", {{"beach.jpg", "Beach"}}}}));
  WriteFile("TITLE.TXT", "Holiday\r\n");
  WriteFile("IMAGES/BEACH.JPG", "image");
  WriteFile("thumbs/Beach.Jpg", "thumb");
  std::string title;
  ASSERT_TRUE(ReadDiscTitle(Root(), title));
  EXPECT_EQ(title, "Holiday");
  EXPECT_EQ(LoadDiscAlbums(Root()).Albums.size(), 1u);
  EXPECT_EQ(DiscImagePath(Root(), "beach.jpg"), Root() + "IMAGES/BEACH.JPG");
  EXPECT_EQ(DiscThumbPath(Root(), "beach.jpg"), Root() + "thumbs/Beach.Jpg");
  // The exact name wins; a name found nowhere is the exact path, which then fails to open.
  WriteFile("IMAGES/beach.jpg", "exact");
  EXPECT_EQ(DiscImagePath(Root(), "beach.jpg"), Root() + "IMAGES/beach.jpg");
  EXPECT_EQ(DiscImagePath(Root(), "none.jpg"), Root() + "IMAGES/none.jpg");
  // A link is not an entry of the disc's own.
  TTempFolder elsewhere;
  elsewhere.Write("SECRET.JPG", "x");
  fs::create_directory_symlink(elsewhere.Path(), Root() + "IMAGES/LINKED");
  EXPECT_EQ(FindInFolder(Root() + "IMAGES", "linked"), Root() + "IMAGES/linked");
}

TEST(JoinLines, GluesOrSeparatesTheNoteLines)
{
  EXPECT_EQ(JoinLines({"first line", "second"}), "first linesecond");
  EXPECT_EQ(JoinLines({"first line", "second"}, "\n"), "first line\nsecond");
  EXPECT_EQ(JoinLines({}, "\n"), "");
  EXPECT_EQ(JoinLines({"", ""}, "\n"), "\n");
}

TEST(JpegTargetName, AnotherExtensionBecomesJpg)
{
  struct Case { std::string Chosen, Target; };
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
  TTempFolder Target;
};

TEST_F(CopyImageTest, CopiesByteForByteAndReplacesAnOldFile)
{
  const std::string source = Root() + "Images/a.jpg";
  SaveJpeg(Plain(64, 48, 0xFF102030), source, 75);
  Target.Write("copy.jpg", "an old file");
  CopyImageFile(source, Target.File("copy.jpg"));
  EXPECT_EQ(Bytes(Target.File("copy.jpg")), Bytes(source));
  // Nothing is left behind beside the copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(Target.Path()), fs::directory_iterator()), 1);
}

TEST_F(CopyImageTest, FailureNamesTheFileAndLeavesTheTargetAlone)
{
  Target.Write("copy.jpg", "keep me");
  try {
    CopyImageFile(Root() + "Images/missing.jpg", Target.File("copy.jpg"));
    ADD_FAILURE() << "no error for a missing source";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(Root() + "Images/missing.jpg"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Bytes(Target.File("copy.jpg")), "keep me");

  const std::string source = Root() + "Images/a.jpg";
  WriteFile("Images/a.jpg", "jpeg bytes");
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
  EXPECT_FLOAT_EQ(ZoomScale(0), 1.0f);
  EXPECT_FLOAT_EQ(ZoomScale(100), 10.0f);
  EXPECT_FLOAT_EQ(ZoomScale(-100), 0.1f);
  EXPECT_NEAR(ZoomScale(-70), 0.1995f, 0.0001f);

  struct Case { float Scale; int Position; };
  for (const Case c : {Case{1.0f, 0}, Case{0.2f, -70}, Case{10.0f, 100}, Case{0.1f, -100}, Case{0.05f, -100},
                       Case{50.0f, 100}, Case{0.0f, -100}, Case{-1.0f, -100}, Case{NAN, -100}, Case{0.9966f, 0}}) {
    EXPECT_EQ(ZoomPosition(c.Scale), c.Position) << c.Scale;
  }
}

TEST(Zoom, FitShrinksOnlyWhatDoesNotFit)
{
  EXPECT_FLOAT_EQ(FitScale(600, 3000), 0.2f);
  EXPECT_FLOAT_EQ(FitScale(600, 600), 1.0f);
  EXPECT_FLOAT_EQ(FitScale(600, 300), 1.0f);
  EXPECT_FLOAT_EQ(FitScale(0, 300), 1.0f);
  EXPECT_FLOAT_EQ(FitScale(600, 0), 1.0f);
}

} // namespace
} // namespace pv::viewer
