// The files written for every disc and the order in which the layout receives them.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cd_fixture.h"
#include "cdcreate/staging.h"
#include "cdcreate/viewerfiles.h"
#include "imaging/jpegfile.h"
#include "iso/isoimage.h"
#include "model/albumlist.h"
#include "webviewer/albumscript.h"

namespace pv {
namespace {

using Staging = CDFixture;

// Collects the LongName of each direct entry in layout order without sorting, so comparing the
// result checks the disc order as well as the names. A subfolder counts as one name; its contents
// need a call of their own with FindLayoutDirectory.
std::vector<std::string> Names(const TDEntry& dir)
{
  std::vector<std::string> names;
  for (const TFEntry* entry : dir.Entries) names.push_back(entry->LongName);
  return names;
}

// Pure text functions, checked without a staging folder. An empty title falls back to "Photo Album
// Viewer" as the label but to "Pictorvale" as the volume id, so the two defaults must not be
// merged.
TEST(StagingTexts, AutorunAndTitle)
{
  EXPECT_EQ(AutorunText("Holiday 2004", "Albumscope.exe"),
            "[autorun]\r\nopen=Albumscope.exe\r\nicon=Albumscope.exe\r\nlabel=Holiday 2004\r\n");
  // Windows cannot run this viewer: AutoPlay offers the web viewer.
  EXPECT_EQ(AutorunText("", "Albumscope"),
            "[autorun]\r\nopen=Albumscope\r\nicon=Albumscope\r\nlabel=Photo Album Viewer\r\nshellexecute=index.html\r\n");
  // The .exe ending is recognised in capitals too: the name is copied as given and no shellexecute
  // line follows.
  EXPECT_EQ(AutorunText("", "ALBUMSCOPE.EXE"),
            "[autorun]\r\nopen=ALBUMSCOPE.EXE\r\nicon=ALBUMSCOPE.EXE\r\nlabel=Photo Album Viewer\r\n");
  EXPECT_EQ(TitleText("Holiday 2004"), "Holiday 2004\r\n");
  EXPECT_EQ(VolumeIdFor(""), "Pictorvale");
  EXPECT_EQ(VolumeIdFor("Holiday 2004"), "Holiday 2004");
  // Letters of every kind are titles; control characters are not.
  for (const std::string title : {"", "Holiday 2004", "Café Müller – Sommer", "Caf\xe9 \x96", "日本 🎉"})
    EXPECT_EQ(TitleProblem(title), "") << title;
  // The length argument keeps the zero byte inside the string; from the bare literal the title
  // would be just "a" and pass. The last title is a control character encoded in two UTF-8 bytes,
  // while the lone bytes \xe9 and \x96 above are not valid UTF-8 and are accepted as letters.
  for (const std::string& title : std::vector<std::string>{"x\r\nopen=evil.exe", "x\n", "\t", std::string("a\0b", 3), "\x1b[31m", "\x7f", "\xc2\x9b"})
    EXPECT_NE(TitleProblem(title), "") << title;
}

TEST_F(Staging, FolderIsOurOwnAndGoesWithEverythingInIt)
{
  std::string path;
  {
    TStagingFolder folder;
    path = folder.Path();
    // Path() ends in a slash, so the first parent_path() only strips it and the second gives the
    // folder above. The staging folder therefore lies directly in TMPDIR.
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), fs::path(std::getenv("TMPDIR")));
    // A file inside makes the removal at the end of the scope a recursive one; removing just an
    // empty folder would fail here.
    std::ofstream(folder.AutorunFile()) << "x";
    // Created while the first folder still exists, so two writes at the same time cannot share a
    // path.
    TStagingFolder other;
    EXPECT_NE(other.Path(), path);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(NoStagingLeft());
}

TEST_F(Staging, LayoutInDiscOrder)
{
  const auto first = MakeAlbum("First", {"b.jpg", "a.jpg"});
  // Shares a.jpg with the first album, so the layout has to take that file once while both albums
  // keep their reference to it.
  const auto shared = MakeAlbum("Shares a.jpg", {"a.jpg", "c.jpg"});
  const auto empty = MakeAlbum("Empty", {});
  TIsoImage layout;
  TStagingFolder folder;
  StageCDContents(layout, folder, {"Holiday 2004", ViewerFile(), ImageDir(), ThumbDir(), {first.get(), shared.get(), empty.get()}});

  // The layout marks a file name without extension with a dot, which readers do not show.
  EXPECT_EQ(Names(layout.Root()),
            (std::vector<std::string>{"autorun.inf", "title.txt", "Albumscope.", "Albums.dat", "Images", "Thumbs",
                                      "index.html", "viewer"}));
  // Photos come in the order the albums first use them, not sorted: b and a from the first album,
  // then only c from the second, because a.jpg is already there.
  const std::vector<std::string> photos{"b.jpg", "a.jpg", "c.jpg"};
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\Images")), photos);
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\Thumbs")), photos);
  // The disc entry reads straight from the thumbnail folder; no copy is made in the staging folder
  // for a thumbnail that stays as it is.
  EXPECT_EQ(layout.FindLayoutDirectory("\\Thumbs")->Entries[0]->SourcePath, ThumbDir() + "b.jpg");
  // The web viewer after everything else, its album script from the same albums.
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\viewer")),
            (std::vector<std::string>{"viewer.js", "viewer.css", "albums", "albums.js"}));
  // One script per album, numbered from 1 in album order. The album without photos gets its number
  // too, or the later ones would shift.
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\viewer\\albums")), (std::vector<std::string>{"1.js", "2.js", "3.js"}));
  // Entry 6 is index.html in the list above. Its source is found from the path of the viewer
  // program, so the web viewer's files have to be where WebViewerFolder looks for them.
  EXPECT_EQ(layout.Root().Entries[6]->SourcePath, WebViewerFolder(ViewerFile()) + "index.html");

  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(folder.AutorunFile(), bytes));
  EXPECT_EQ(bytes, AutorunText("Holiday 2004", "Albumscope"));
  ASSERT_TRUE(ReadWholeFile(folder.TitleFile(), bytes));
  EXPECT_EQ(bytes, "Holiday 2004\r\n");
  // The expected scripts can be built from the original albums because none of these photos is
  // renamed for the disc. Once names change, the comparison needs the albums as the written list
  // gives them.
  for (const TAlbumScript& script : AlbumScripts("Holiday 2004", {first.get(), shared.get(), empty.get()})) {
    ASSERT_TRUE(ReadWholeFile(folder.Path() + script.Path, bytes)) << script.Path;
    EXPECT_EQ(bytes, script.Text) << script.Path;
  }
  // Every album is listed, the one without photos and both users of the shared image too.
  ASSERT_TRUE(ReadWholeFile(folder.AlbumListFile(), bytes));
  const TAlbumList read = ParseAlbumList(bytes);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[1]->Title, "Shares a.jpg");
  EXPECT_EQ(read[1]->Project.Photo(0)->ImageFile, "a.jpg");
  EXPECT_EQ(read[2]->Project.Count(), 0);
}

// With no title and no albums, title.txt is neither laid out nor written, but everything else
// keeps its place: the album list, both photo folders and the web viewer are there even when there
// is nothing to show.
TEST_F(Staging, WithoutTitleNoTitleFile)
{
  TIsoImage layout;
  TStagingFolder folder;
  StageCDContents(layout, folder, {"", ViewerFile(), ImageDir(), ThumbDir(), {}});
  EXPECT_EQ(Names(layout.Root()),
            (std::vector<std::string>{"autorun.inf", "Albumscope.", "Albums.dat", "Images", "Thumbs", "index.html", "viewer"}));
  EXPECT_FALSE(fs::exists(folder.TitleFile()));
}

TEST_F(Staging, WindowsViewerTakesItsDllsAndPluginsAlong)
{
  // Albumscope.exe beside Qt's DLLs and plugin folders, as the Windows build lays them out.
  const std::string resources = fs::path(ViewerFile()).parent_path().string() + "/";
  const std::string viewer = resources + "Albumscope.exe";
  fs::copy_file(ViewerFile(), viewer);
  // The plugin folders must exist before the loop below writes into them, since std::ofstream
  // creates files but no folders.
  fs::create_directories(resources + "platforms");
  fs::create_directories(resources + "styles");
  // Four DLLs, one of them with its extension in capitals, and two text files. The text files must
  // stay behind, in the viewer's own folder as well as in a plugin folder.
  for (const char* name : {"Qt6Core.dll", "libstdc++-6.dll", "platforms/qwindows.dll", "styles/qwindowsvistastyle.DLL",
                           "platforms/notes.txt", "notes.txt"})
    std::ofstream(resources + name) << std::string(3000, 'D');
  TIsoImage layout;
  TStagingFolder folder;
  StageCDContents(layout, folder, {"", viewer, ImageDir(), ThumbDir(), {}});
  // The DLLs and plugin folders follow the viewer directly, ahead of Albums.dat. Capitals sort
  // before small letters, so Qt6Core.dll precedes libstdc++-6.dll.
  EXPECT_EQ(Names(layout.Root()),
            (std::vector<std::string>{"autorun.inf", "Albumscope.exe", "Qt6Core.dll", "libstdc++-6.dll", "platforms",
                                      "styles", "Albums.dat", "Images", "Thumbs", "index.html", "viewer"}));
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\platforms")), std::vector<std::string>{"qwindows.dll"});
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\styles")), std::vector<std::string>{"qwindowsvistastyle.DLL"});
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(folder.AutorunFile(), bytes));
  EXPECT_EQ(bytes, AutorunText("", "Albumscope.exe"));
  // Each DLL has 3000 bytes and so fills 2 sectors of 2048; four of them make 8. The two plugin
  // folders and the text files add nothing to the figure.
  EXPECT_EQ(ViewerCompanionSectors(viewer), 4 * 2);
  // The Linux viewer beside them takes nothing along.
  EXPECT_TRUE(ViewerCompanions(ViewerFile()).empty());
}

TEST_F(Staging, StoredNamesNeverLeaveTheirFolders)
{
  auto album = MakeAlbum("Odd names", {"ok.jpg"});
  // A copy of the first photo keeps its other fields, so the file name is the only thing that
  // differs.
  auto windows = std::make_unique<TPhoto>(*album->Project.Photo(0));
  // The backslashes have to be cut as separators even where the file system treats them as
  // ordinary characters, which leaves ok2.jpg. That file is created in both folders below so that
  // the photo can be taken.
  windows->ImageFile = "C:\\Old\\Images\\ok2.jpg";  // a stored path: only its bare name counts
  fs::copy_file(ImageDir() + "ok.jpg", ImageDir() + "ok2.jpg");
  fs::copy_file(ThumbDir() + "ok.jpg", ThumbDir() + "ok2.jpg");
  album->AddPhoto(std::move(windows));
  auto parent = std::make_unique<TPhoto>(*album->Project.Photo(0));
  // Unlike the Windows path, this name has no bare file name to fall back on, so the photo has to
  // be refused.
  parent->ImageFile = "..";
  album->AddPhoto(std::move(parent));
  TIsoImage layout;
  TStagingFolder folder;
  StageCDContents(layout, folder, {"", ViewerFile(), ImageDir(), ThumbDir(), {album.get()}});
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\Images")), (std::vector<std::string>{"ok.jpg", "ok2.jpg"}));
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\Thumbs")), (std::vector<std::string>{"ok.jpg", "ok2.jpg"}));
  // The photo that could not be taken is named, and no disc is written without it.
  ASSERT_EQ(layout.LeftOut.size(), 1u);
  // One entry stands for the whole photo, although it would have had both an image and a thumbnail
  // on the disc.
  EXPECT_EQ(layout.LeftOut[0].Path + " " + layout.LeftOut[0].Reason, ".. NAME LEADS OUT OF THE IMAGE FOLDER");
}

// Every reference names the file as the disc holds it, and an image that renamed a photo after
// all is caught before it is written.
TEST_F(Staging, PhotosGoUnderTheNamesTheAlbumListGives)
{
  auto album = MakeAlbum("Odd names", {"ok.jpg"});
  // The first name holds a character replaced on discs; the second differs from ok.jpg only in
  // letter case, so it needs a number.
  const std::string stored[] = {"what?.jpg", "OK.JPG"};
  for (const std::string& name : stored) {
    // ok.jpg and OK.JPG have to be two files here, so the test needs a folder that tells letter
    // case apart; elsewhere copy_file would throw because the target exists.
    fs::copy_file(ImageDir() + "ok.jpg", ImageDir() + name);
    fs::copy_file(ThumbDir() + "ok.jpg", ThumbDir() + name);
    auto photo = std::make_unique<TPhoto>(*album->Project.Photo(0));
    photo->ImageFile = name;
    album->AddPhoto(std::move(photo));
  }
  TIsoImage layout;
  TStagingFolder folder;
  // The returned names are the disc names in layout order, kept for the check after the image
  // header is built.
  const std::vector<std::string> names =
      StageCDContents(layout, folder, {"", ViewerFile(), ImageDir(), ThumbDir(), {album.get()}});
  const std::vector<std::string> expected{"ok.jpg", "what_.jpg", "OK (2).JPG"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\Images")), expected);
  EXPECT_EQ(Names(*layout.FindLayoutDirectory("\\Thumbs")), expected);
  // Only the name on the disc changes. The file is still read under its stored name, question mark
  // included.
  EXPECT_EQ(layout.FindLayoutDirectory("\\Images")->Entries[1]->SourcePath, ImageDir() + "what?.jpg");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(folder.AlbumListFile(), bytes));
  const TAlbumList read = ParseAlbumList(bytes);
  ASSERT_EQ(read.size(), 1u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read[0]->Project.Photo(i)->ImageFile, expected[i]);
  // Scripts are built from the list read back, because that album carries the disc names;
  // "what_.jpg" has to appear in them, not "what?.jpg".
  for (const TAlbumScript& script : AlbumScripts("", {read[0].get()})) {
    ASSERT_TRUE(ReadWholeFile(folder.Path() + script.Path, bytes)) << script.Path;
    EXPECT_EQ(bytes, script.Text) << script.Path;
  }

  layout.BuildHeader(0);
  EXPECT_EQ(RenamedPhotosText(layout, names), "");
  // Renaming the thumbnail alone is enough to be reported, and the message gives the name the
  // album list expects, not the one the entry has now.
  layout.FindLayoutDirectory("\\Thumbs")->Entries[1]->LongName = "what__.jpg";
  EXPECT_EQ(RenamedPhotosText(layout, names),
            "The disc cannot hold these photos under the names its album list gives them: \"what_.jpg\"");
}

// A thumbnail larger than the organizer's own goes on the disc shrunk to its size, under its
// name; the album list gives the size of the file on the disc.
TEST_F(Staging, OversizedThumbnailsAreShrunk)
{
  struct TCase {
    const char* Name;
    int Width, Height;  // 0: not a JPEG at all
    TImageSize OnDisc;  // {} : the thumbnail goes as it is
  };
  // Sizes are fitted into 128 by 98 with the proportions kept. For 1000x300 the width decides: 300
  // * 128 / 1000 = 38.4, so 38. For 2048x2048 the height decides and both sides become 98. A
  // thumbnail of exactly 128x98 already fits and is left alone.
  const TCase cases[] = {
      {"huge.jpg", 2048, 2048, {98, 98}},
      {"wide.jpg", 1000, 300, {128, 38}},
      {"double.jpg", 240, 180, {128, 96}},
      {"shadowed.jpg", 128, 98, {}},
      {"own.jpg", 120, 90, {}},
      {"broken.jpg", 0, 0, {}},
  };
  auto album = MakeAlbum("Thumbnails", {"own.jpg"});
  for (const TCase& c : cases) {
    if (c.Width) {
      TBitmap32 bitmap(c.Width, c.Height);
      bitmap.Clear(0xFF336699);
      SaveJpeg(bitmap, ThumbDir() + c.Name, 90);
    } else {
      std::ofstream(ThumbDir() + c.Name) << "not a picture";
    }
    // MakeAlbum has already put own.jpg into the album, so only its thumbnail is replaced. A
    // second photo would be a duplicate, and copying the image onto itself would throw.
    if (std::string(c.Name) == "own.jpg") continue;
    fs::copy_file(ImageDir() + "own.jpg", ImageDir() + c.Name);
    auto photo = std::make_unique<TPhoto>(*album->Project.Photo(0));
    photo->ImageFile = c.Name;
    album->AddPhoto(std::move(photo));
  }
  TIsoImage layout;
  TStagingFolder folder;
  StageCDContents(layout, folder, {"", ViewerFile(), ImageDir(), ThumbDir(), {album.get()}});
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(folder.AlbumListFile(), bytes));
  const TAlbumList read = ParseAlbumList(bytes);
  ASSERT_EQ(read.size(), 1u);
  const TDEntry& thumbs = *layout.FindLayoutDirectory("\\Thumbs");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto entry = std::find_if(thumbs.Entries.begin(), thumbs.Entries.end(),
                                    [&c](const TFEntry* e) { return e->LongName == c.Name; });
    ASSERT_NE(entry, thumbs.Entries.end());
    const std::string source = (*entry)->SourcePath;
    // The position in the layout, not in cases, gives the photo's index: own.jpg is the album's
    // first photo but the fifth case. This holds because each photo has a distinct name and none
    // is left out.
    const int i = int(entry - thumbs.Entries.begin());
    if (c.OnDisc == TImageSize{}) {
      EXPECT_EQ(source, ThumbDir() + c.Name);
      // An unshrunk thumbnail keeps the size recorded in the album, even though this test has
      // rewritten the file since; only a shrunk one is measured again.
      EXPECT_EQ(read[0]->Project.Photo(i)->ThumbSize, album->Project.Photo(i)->ThumbSize);
      continue;
    }
    EXPECT_EQ(source, folder.Path() + "thumbs/" + c.Name);
    EXPECT_EQ(read[0]->Project.Photo(i)->ThumbSize, fs::file_size(source));
    TBitmap32 shrunk;
    EXPECT_EQ(LoadJpeg(source, shrunk), c.OnDisc);
  }
}

TEST_F(Staging, FailedWriteNamesTheFile)
{
  TIsoImage layout;
  TStagingFolder folder;
  // The object still returns its path after the folder is gone, so staging fails on its first
  // attempt to write there.
  fs::remove_all(folder.Path());  // gone, as a cleaned temporary folder would be
  try {
    StageCDContents(layout, folder, {"", ViewerFile(), ImageDir(), ThumbDir(), {}});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    // The message names the album list although autorun.inf comes first in the layout: the order
    // of writing files is not the order of the disc.
    EXPECT_NE(std::string(error.what()).find(folder.AlbumListFile()), std::string::npos) << error.what();
  }
}

} // namespace
} // namespace pv
