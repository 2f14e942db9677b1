// Whole writes without a window: staged albums into an ISO image file and onto an emulated
// CD-R, read back with an independent ISO reader.
#include <chrono>

#include <gtest/gtest.h>

#include "burner/dispatcherqueue.h"
#include "cd_fixture.h"
#include "cdcreate/discwriter.h"
#include "emulator/emulatedsetting.h"
#include "model/albumlist.h"
#include "settings/prefs.h"
#include "webviewer/albumscript.h"

namespace pv {
namespace {

class DiscWriter : public CDFixture {
protected:
  DiscWriter()
  {
    Burner.Sleep = [](int32_t) {};
    Writer.OnDone = [this](const std::string& text, bool) { Done.push_back(text); };
    First = MakeAlbum("Holiday 2004", {"p1.jpg", "p2.jpg", "shared.jpg"});
    Second = MakeAlbum("Garden", {"shared.jpg", "p3.jpg"});
  }

  TDiscContents Contents(const std::string& title = "Holiday 2004") const
  {
    return {title, ViewerFile(), ImageDir(), ThumbDir(), {First.get(), Second.get()}};
  }

  // Runs the write's events until it has ended; its completion text.
  std::string WaitDone()
  {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Done.empty() && std::chrono::steady_clock::now() < until) Dispatcher.RunPending(std::chrono::milliseconds(50));
    if (Done.empty()) return "(no end)";
    const std::string text = Done.back();
    Done.clear();
    return text;
  }

  void InsertBlankCD()
  {
    UseDrives("E:cd-r:" + Scratch("blank.disc"));
    ASSERT_TRUE(Burner.InitializeASPI(true));
  }

  TDiscBurner Burner;
  TQueueDispatcher Dispatcher;
  TDiscWriter Writer{Burner, Dispatcher};
  std::unique_ptr<TAlbum> First, Second;
  std::vector<std::string> Done;
};

void ExpectDiscContents(const std::string& iso, const std::vector<const TAlbum*>& albums, const std::string& images)
{
  const std::vector<std::string> paths = IsoPaths(iso);
  for (const char* path : {"/autorun.inf", "/title.txt", "/Albumscope", "/Albums.dat", "/Images/p1.jpg",
                           "/Images/shared.jpg", "/Images/p3.jpg", "/Thumbs/p1.jpg", "/Thumbs/shared.jpg",
                           "/index.html", "/viewer/viewer.js", "/viewer/viewer.css", "/viewer/albums.js"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/Images/shared.jpg"), 1);

  const TAlbumList read = ParseAlbumList(IsoFile(iso, "/Albums.dat"));
  ASSERT_EQ(read.size(), albums.size());
  for (size_t i = 0; i < albums.size(); ++i) {
    EXPECT_EQ(read[i]->Title, albums[i]->Title);
    ASSERT_EQ(read[i]->Project.Count(), albums[i]->Project.Count());
    for (int p = 0; p < albums[i]->Project.Count(); ++p) EXPECT_EQ(*read[i]->Project.Photo(p), *albums[i]->Project.Photo(p));
  }
  std::string original;
  ASSERT_TRUE(ReadWholeFile(images + "p3.jpg", original));
  EXPECT_EQ(IsoFile(iso, "/Images/p3.jpg"), original);
  EXPECT_EQ(IsoFile(iso, "/Albumscope"), std::string(5000, 'V'));
  EXPECT_EQ(IsoFile(iso, "/title.txt"), "Holiday 2004\r\n");
  for (const TAlbumScript& script : AlbumScripts("Holiday 2004", albums))
    EXPECT_EQ(IsoFile(iso, "/viewer/" + script.Path), script.Text) << script.Path;
}

TEST_F(DiscWriter, ImageFileHoldsTheAlbumsTheViewerAndEveryPhoto)
{
  const std::string iso = Scratch("holiday.iso");
  std::vector<std::string> added;
  Writer.OnAdding = [&added](const std::string& name) { added.push_back(name); };
  Writer.Prepare(Contents(), true, false);
  EXPECT_EQ(Burner.IdVolume, "Holiday 2004");
  EXPECT_EQ(Burner.TotalSectors(), 300);  // small layouts count as the minimum image
  EXPECT_EQ(added.front(), "autorun.inf");
  Writer.StartImageFile(iso);
  EXPECT_EQ(WaitDone(), "CD created.");

  ExpectDiscContents(iso, {First.get(), Second.get()}, ImageDir());
  int status = -1;
  EXPECT_NE(CommandOutput("isoinfo -d -i '" + iso + "'", status).find("Volume id: Holiday 2004"), std::string::npos);
  EXPECT_TRUE(NoStagingLeft());
  EXPECT_TRUE(Burner.Root().Entries.empty());  // ready for the next write
  EXPECT_FALSE(Writer.Writing());
  for (const auto& entry : fs::directory_iterator(fs::path(iso).parent_path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".holiday.iso")) << entry.path();
}

// A line break in the title would give autorun.inf lines of the caller's choice.
TEST_F(DiscWriter, TitleWithControlCharactersIsRefused)
{
  for (const std::string title : {"x\r\nopen=evil.exe", "tab\there", "bell\x07", "next line \xc2\x85", "del\x7f"}) {
    try {
      Writer.Prepare(Contents(title), true, false);
      ADD_FAILURE() << title;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "The title must not contain line breaks, tabs or other control characters.");
    }
    EXPECT_TRUE(NoStagingLeft());
    EXPECT_TRUE(Burner.Root().Entries.empty());
  }
}

TEST_F(DiscWriter, SameLayoutTwiceBuildsAFreshImageEachTime)
{
  for (const std::string name : {"one.iso", "two.iso"}) {
    Writer.Prepare(Contents(""), true, true);
    Writer.StartImageFile(Scratch(name));
    EXPECT_EQ(WaitDone(), "Test was successful.");
  }
  const std::vector<std::string> paths = IsoPaths(Scratch("two.iso"));
  EXPECT_EQ(paths, IsoPaths(Scratch("one.iso")));
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "/title.txt"), paths.end());
  EXPECT_EQ(IsoFile(Scratch("two.iso"), "/autorun.inf"), AutorunText("", "Albumscope"));
  int status = -1;
  EXPECT_NE(CommandOutput("isoinfo -d -i '" + Scratch("two.iso") + "'", status).find("Volume id: Pictorvale"),
            std::string::npos);
}

TEST_F(DiscWriter, UncreatableImageFileEndsWithItsError)
{
  Writer.Prepare(Contents(), true, false);
  Writer.StartImageFile(Scratch("no-such-folder/x.iso"));
  EXPECT_EQ(WaitDone(), "Error: CAN'T CREATE FILE \"" + Scratch("no-such-folder/x.iso") + "\" [No such file or directory]");
  EXPECT_TRUE(NoStagingLeft());
}

TEST_F(DiscWriter, FailedImageWriteLeavesTheOldImageAndNoPartialOne)
{
  const std::string iso = Scratch("holiday.iso");
  ASSERT_TRUE(WriteFileAtomically(iso, "the image written last week"));
  Writer.Prepare(Contents(), true, false);
  // Gone between the layout and the write: the write ends when it comes to read it.
  fs::remove(ImageDir() + "p3.jpg");
  Writer.StartImageFile(iso);
  EXPECT_TRUE(WaitDone().starts_with("Error: "));
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(iso, kept));
  EXPECT_EQ(kept, "the image written last week");
  for (const auto& entry : fs::directory_iterator(fs::path(iso).parent_path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".holiday.iso")) << entry.path();
}

// A photo file that is gone makes no disc with fewer photos: the write is refused, naming it.
TEST_F(DiscWriter, MissingPhotoRefusesTheWrite)
{
  fs::remove(ImageDir() + "p3.jpg");
  const std::string iso = Scratch("cd.iso");
  Writer.Prepare(Contents(), true, false);
  Writer.StartImageFile(iso);
  EXPECT_EQ(WaitDone(), "Error: FILES THAT CAN'T GO INTO THE IMAGE: \"" + ImageDir() + "p3.jpg\" (NO SUCH FILE)");
  EXPECT_FALSE(fs::exists(iso));
  EXPECT_TRUE(NoStagingLeft());
}

TEST_F(DiscWriter, DiscOnEmulatedRecorder)
{
  InsertBlankCD();
  ASSERT_TRUE(Writer.SelectWriter('E', false));
  EXPECT_FALSE(Writer.SelectWriter('Q', false));
  ASSERT_TRUE(Writer.SelectWriter('E', false));
  EXPECT_TRUE(Burner.FinalizeDisc);
  Writer.Prepare(Contents(), false, false);
  ASSERT_TRUE(Writer.FitsOnDisc());
  Writer.StartDisc();
  EXPECT_EQ(WaitDone(), "CD created.");
  EXPECT_TRUE(NoStagingLeft());
  // A closed single-session disc file is the image itself.
  ExpectDiscContents(Scratch("blank.disc"), {First.get(), Second.get()}, ImageDir());

  // The disc is closed now: no free sectors, so any layout fails the space check.
  ASSERT_TRUE(Writer.SelectWriter('E', false));
  Burner.LoadEjectMedium(false);
  Writer.Prepare(Contents(), false, false);
  EXPECT_FALSE(Writer.FitsOnDisc());
  Writer.Discard();
  EXPECT_TRUE(NoStagingLeft());
  EXPECT_TRUE(Burner.Root().Entries.empty());
}

TEST_F(DiscWriter, ALayoutThatFillsTheFreeSpaceExactlyFits)
{
  Writer.Prepare(Contents(), true, false);
  const int64_t needed = Burner.TotalSectors();
  Writer.Discard();
  // A disc whose earlier writing leaves exactly that many sectors free (and the new track's
  // 2 run-out blocks), then one fewer.
  for (const int64_t spare : {int64_t(0), int64_t(-1)}) {
    const std::string disc = Scratch("used" + std::to_string(-spare) + ".disc");
    const int64_t start = CapacityOf(TEmulatedMedia::CDR) - 2 - needed - spare;
    WriteFileAtomically(disc + ".state", "media cd-r\nopen " + std::to_string(start) + " 0\n");
    UseDrives("E:cd-r:" + disc);
    ASSERT_TRUE(Burner.InitializeASPI(true));
    ASSERT_TRUE(Writer.SelectWriter('E', false));
    Writer.Prepare(Contents(), false, false);
    EXPECT_EQ(Burner.TotalSectors(), needed);
    EXPECT_EQ(Writer.FitsOnDisc(), spare == 0) << spare;
    Writer.Discard();
  }
}

TEST_F(DiscWriter, AbortStopsTheDiscWrite)
{
  InsertBlankCD();
  ASSERT_TRUE(Writer.SelectWriter('E', false));
  Writer.Prepare(Contents(), false, false);
  ASSERT_TRUE(Writer.FitsOnDisc());
  // The write thread's first pause comes before its first block: the user clicks then.
  Burner.Sleep = [this](int32_t) { Writer.Abort(); };
  Writer.StartDisc();
  EXPECT_EQ(WaitDone(), "Error: OPERATION ABORTED BY USER");
  EXPECT_TRUE(NoStagingLeft());
  EXPECT_TRUE(Burner.Root().Entries.empty());
}

// The recorder pvdesk finds when PICTORVALE_EMULATED_DRIVE is set at its start. The installed
// recorders stay for the process, so this is the only test here that reaches the drives without a
// pass-through of its own.
TEST_F(DiscWriter, DiscOnTheRecorderOfTheEnvironmentSetting)
{
  ::setenv("PICTORVALE_EMULATED_DRIVE", ("Y:cd-r:" + Scratch("env.disc")).c_str(), 1);
  UseEmulatedDrivesFromEnvironment();
  ::unsetenv("PICTORVALE_EMULATED_DRIVE");
  ASSERT_TRUE(Burner.InitializeASPI(true));
  ASSERT_EQ(Burner.DeviceList.size(), 1u);
  EXPECT_EQ(DriveTextOf(Burner.DeviceList[0]), "Y:");
  ASSERT_TRUE(Writer.SelectWriter('Y', false));
  Writer.Prepare(Contents(), false, false);
  ASSERT_TRUE(Writer.FitsOnDisc());
  Writer.StartDisc();
  EXPECT_EQ(WaitDone(), "CD created.");
  ExpectDiscContents(Scratch("env.disc"), {First.get(), Second.get()}, ImageDir());
}

TEST(CompletionText, ErrorOrSuccess)
{
  EXPECT_EQ(CompletionText("", false), "CD created.");
  EXPECT_EQ(CompletionText(" \t", true), "Test was successful.");
  EXPECT_EQ(CompletionText("WRITER ERROR [X]", true), "Error: WRITER ERROR [X]");
}

} // namespace
} // namespace pv
