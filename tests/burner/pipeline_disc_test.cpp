// Disc writes end to end, through the device layer, against the emulated recorder.
#include <filesystem>
#include <numeric>

#include <gtest/gtest.h>

#include "../device/transport_reset.h"
#include "../temp_folder.h"
#include "burner_rig.h"
#include "iso/imagetree.h"
#include "readers.h"
#include "device/aspiloader.h"
#include "device/ptemulation.h"
#include "emulator/emulateddrive.h"

namespace pv {

using namespace imagetest;

namespace {

// The emulated recorders, with a look at every WRITE (10) before the drive sees it.
class THookedPassThrough : public TPassThrough {
 public:
  TEmulatedPassThrough Emulated;
  std::function<void()> BeforeWrite;
  std::function<void()> BeforeClose;
  int Writes = 0;
  std::vector<std::vector<uint8_t>> Closes;  // CLOSE TRACK/SESSION commands, as sent
  std::string WriteFailure;  // the system's text of a WRITE that the transport cannot carry out

  bool IsCDDrive(char Letter) override { return Emulated.IsCDDrive(Letter); }
  TDriveHandle OpenDrive(char Letter) override { return Emulated.OpenDrive(Letter); }
  bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) override
  {
    return Emulated.QueryDriveAddress(Handle, Address);
  }
  bool Execute(TDriveHandle Handle, TPassThroughCommand& Command) override
  {
    if (Command.CDB[0] == 0x5B) {
      Closes.emplace_back(Command.CDB, Command.CDB + Command.CDBLength);
      if (BeforeClose) BeforeClose();
    }
    if (Command.CDB[0] == 0x2A) {
      ++Writes;
      if (BeforeWrite) BeforeWrite();
      if (!WriteFailure.empty()) {
        Command.ErrorText = WriteFailure;
        return false;
      }
    }
    return Emulated.Execute(Handle, Command);
  }
  void CloseDrive(TDriveHandle Handle) override { Emulated.CloseDrive(Handle); }
};

class PipelineDisc : public ::testing::Test {
 protected:
  PipelineDisc() { SetPassThrough(&Drives); }
  ~PipelineDisc() override
  {
    ResetTransports();
  }

  // A blank disc of the given media in drive E:, selected, with an image's worth of files.
  void Insert(TEmulatedMedia media)
  {
    Drive = &Drives.Emulated.AddDrive('E', std::make_unique<TEmulatedDrive>(media, DiscFile()));
    // The drive's time passes only while the device layer waits.
    Drive->Clock = [this] { return Now; };
    Drive->TimeScale = 1;
    ASSERT_TRUE(rig.Burner.InitializeASPI(true));
    ASSERT_TRUE(rig.Burner.SelectDriveLetter('E'));
    rig.Burner.Sleep = [this](int32_t ms) {
      Sleeps.push_back(ms);
      Now += uint64_t(ms);
    };
    rig.Burner.FinalizeDisc = true;
    rig.Burner.OnFinalizingTrack = [this](TDiscBurner*) {
      EXPECT_EQ(std::this_thread::get_id(), rig.Owner);
      ++Finalizing;
    };
    Photo = temp.File("src/photo.jpg");
    WriteFile(Photo, Content(1000000, 1));
    WriteFile(temp.File("src/title.txt"), "Holiday 2004\r\n");
    rig.Burner.AddFileToLayout("\\", temp.File("src/title.txt"));
    rig.Burner.ForceLayoutDirectory("\\Images");
    rig.Burner.AddFileToLayout("\\Images", Photo);
  }

  // The same layout written into an image file placed at Start.
  std::string ImageFile(uint32_t start)
  {
    rig.Burner.BuildHeader(start);
    rig.Burner.StartImageFileWrite(temp.File("image.iso"));
    rig.WaitDone();
    rig.DoneCount = 0;
    EXPECT_EQ(rig.Error, "");
    return ReadAll(temp.File("image.iso"));
  }

  std::string WriteDisc()
  {
    rig.Burner.BuildFileSystem(false);
    if (rig.Burner.StartDiscWrite()) rig.WaitDone();
    EXPECT_EQ(rig.DoneCount, 1);
    rig.DoneCount = 0;
    return rig.Error;
  }

  std::string DiscFile() const { return temp.File("disc.bin"); }
  std::string DiscBytes(size_t from, size_t count) const { return ReadAll(DiscFile()).substr(from, count); }

  pv::TTempFolder temp;
  THookedPassThrough Drives;
  TBurnerRig rig;
  TEmulatedDrive* Drive = nullptr;
  std::string Photo;
  std::vector<int32_t> Sleeps;
  uint64_t Now = 0;
  int Finalizing = 0;
};

TEST_F(PipelineDisc, BlankMediaReceiveExactlyTheImageFile)
{
  for (const TEmulatedMedia media : {TEmulatedMedia::CDR, TEmulatedMedia::CDRW, TEmulatedMedia::DVDR, TEmulatedMedia::DVDPlusRW}) {
    SCOPED_TRACE(MediaName(media));
    std::filesystem::remove(DiscFile());
    std::filesystem::remove(DiscFile() + ".state");
    Drives.Emulated = TEmulatedPassThrough();
    rig.Burner.ResetLayout(65535, 8191);
    Finalizing = 0;
    Insert(media);
    const std::string image = ImageFile(0);
    EXPECT_EQ(WriteDisc(), "");
    EXPECT_EQ(rig.Burner.StartSector, 0u);
    EXPECT_EQ(Finalizing, 1);
    EXPECT_EQ(rig.Burner.BytesWritten(), static_cast<int64_t>(image.size()));
    EXPECT_TRUE(DiscBytes(0, image.size()) == image);
    // A DVD-R track is filled exactly as reserved; a new DVD+RW was formatted first.
    EXPECT_EQ(Drive->Disc()->Finalized || IsRandomAccessMedia(media), true);
    if (media == TEmulatedMedia::DVDPlusRW) EXPECT_TRUE(Drive->Disc()->Formatted());
    if (IsCDMedia(media)) {
      // The session is closed, and a closed disc has no room for the next layout.
      EXPECT_EQ(Drive->Disc()->Sessions, 1);
      EXPECT_LT(rig.Burner.GetFreeBlocks(), rig.Burner.TotalSectors());
    }
  }
}

TEST_F(PipelineDisc, SecondSessionStartsAtTheNextWritableAddress)
{
  Insert(TEmulatedMedia::CDR);
  rig.Burner.FinalizeDisc = false;
  ASSERT_EQ(WriteDisc(), "");
  rig.Burner.FinalizeDisc = false;
  rig.Burner.BuildFileSystem(false);
  const uint32_t next = rig.Burner.StartSector;
  ASSERT_GT(next, 300u);
  const std::string image = ImageFile(next);
  EXPECT_EQ(WriteDisc(), "");
  EXPECT_EQ(rig.Burner.StartSector, next);
  EXPECT_TRUE(DiscBytes(size_t{next} * 2048, image.size()) == image);
  EXPECT_EQ(Drive->Disc()->Sessions, 2);
}

TEST_F(PipelineDisc, TestWriteLeavesTheDiscBlank)
{
  Insert(TEmulatedMedia::CDR);
  rig.Burner.TestWrite = true;
  EXPECT_EQ(WriteDisc(), "");
  EXPECT_GT(Drives.Writes, 0);
  EXPECT_TRUE(Drive->Disc()->Blank());
}

// A "test" on media that cannot simulate would really write: nothing is sent.
TEST_F(PipelineDisc, TestWriteWhereTheDriveCannotSimulateIsRefused)
{
  Insert(TEmulatedMedia::DVDPlusRW);
  rig.Burner.TestWrite = true;
  EXPECT_EQ(WriteDisc(), "TEST WRITE NOT POSSIBLE ON DVD+RW IN THIS DRIVE");
  EXPECT_EQ(Drives.Writes, 0);
  EXPECT_TRUE(Drive->Disc()->Blank());
}

TEST_F(PipelineDisc, TransportFailureCarriesTheSystemText)
{
  Insert(TEmulatedMedia::CDR);
  Drives.WriteFailure = "Input/output error";
  EXPECT_EQ(WriteDisc(), "WRITER ERROR [Input/output error]");
}

TEST_F(PipelineDisc, AbortBeforeTheDataPhaseWritesNothingAndLeavesTheSessionOpen)
{
  Insert(TEmulatedMedia::CDR);
  rig.Burner.BuildFileSystem(false);
  // The preparation waits for the drive; the user gives up meanwhile.
  rig.Burner.Sleep = [this](int32_t) { rig.Burner.AbortWrite(); };
  ASSERT_TRUE(rig.Burner.StartDiscWrite());
  rig.WaitDone();
  EXPECT_EQ(rig.Error, "OPERATION ABORTED BY USER");
  EXPECT_EQ(Drives.Writes, 0);
  EXPECT_TRUE(Drive->Disc()->Blank());
}

TEST_F(PipelineDisc, AbortDuringTheDataPhaseStopsAtTheNextBlock)
{
  Insert(TEmulatedMedia::CDR);
  Drives.BeforeWrite = [this] {
    if (Drives.Writes == 3) rig.Burner.AbortWrite();
  };
  EXPECT_EQ(WriteDisc(), "OPERATION ABORTED BY USER");
  EXPECT_EQ(Drives.Writes, 3);
  EXPECT_EQ(Drive->Disc()->Sessions, 0);
  EXPECT_EQ(Finalizing, 1);
}

TEST_F(PipelineDisc, BusyDriveIsWaitedFor)
{
  Insert(TEmulatedMedia::CDR);
  const std::string image = ImageFile(0);
  Drives.BeforeWrite = [this] {
    if (Drives.Writes == 2) Drive->Faults.BusyCommands = 3;
  };
  Sleeps.clear();
  EXPECT_EQ(WriteDisc(), "");
  EXPECT_EQ(std::count(Sleeps.begin(), Sleeps.end(), 600), 3);
  EXPECT_TRUE(DiscBytes(0, image.size()) == image);
}

TEST_F(PipelineDisc, MediumErrorEndsTheWriteWithTheDriveText)
{
  Insert(TEmulatedMedia::CDR);
  Drive->Faults.MediumErrorBlock = 100;
  const std::string error = WriteDisc();
  EXPECT_EQ(error.rfind("WRITER ERROR [MEDIUM ERROR", 0), 0u) << error;
  EXPECT_EQ(Drive->Disc()->Sessions, 0);
}

TEST_F(PipelineDisc, SessionThatCannotBeClosedIsAnError)
{
  Insert(TEmulatedMedia::CDR);
  Drive->Faults.SessionFixationFails = true;
  const std::string error = WriteDisc();
  EXPECT_EQ(error.rfind("WRITER ERROR [MEDIUM ERROR", 0), 0u) << error;
  EXPECT_EQ(Drive->Disc()->Sessions, 0);
}

// Begun with Immed, a close that never ends leaves an open session: no finished CD.
TEST_F(PipelineDisc, CloseThatNeverEndsIsAnError)
{
  Insert(TEmulatedMedia::CDR);
  Drives.BeforeClose = [this] { Drive->Faults.NeverReady = true; };
  EXPECT_EQ(WriteDisc(), "WRITER ERROR [NOT READY (LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS)]");
  EXPECT_EQ(Drives.Closes.size(), 1u);
  EXPECT_EQ(Drive->Disc()->Sessions, 0);
}

// The user's abort ends the closing phase's waits too: a drive that never gets ready again
// does not keep him there for half an hour.
TEST_F(PipelineDisc, AbortEndsTheWaitForADriveThatNeverGetsReady)
{
  for (const TEmulatedMedia media : {TEmulatedMedia::CDR, TEmulatedMedia::DVDR}) {
    SCOPED_TRACE(MediaName(media));
    std::filesystem::remove(DiscFile());
    std::filesystem::remove(DiscFile() + ".state");
    Drives.Emulated = TEmulatedPassThrough();
    rig.Burner.ResetLayout(65535, 8191);
    Insert(media);
    Drive->Faults.NeverReady = true;
    Drives.BeforeWrite = [this] { Sleeps.clear(); };
    const auto sleep = rig.Burner.Sleep;
    rig.Burner.Sleep = [this, sleep](int32_t ms) {
      sleep(ms);
      if (Sleeps.size() == 3) rig.Burner.AbortWrite();  // a few seconds into the wait
    };
    EXPECT_EQ(WriteDisc(), "OPERATION ABORTED BY USER");
    EXPECT_EQ(Sleeps.size(), 3u);
    EXPECT_EQ(Drive->Disc()->Sessions, 0);
    Drives.BeforeWrite = nullptr;
  }
}

// Each fault as the drive setting names it, through the whole write: the drive's text, no
// success, the disc as a real drive leaves it, and a fresh blank disc written fine afterwards.
TEST_F(PipelineDisc, InjectedFaultsAreReportedAndLeaveTheDiscAsARealDriveWould)
{
  struct TCase {
    const char* Faults;
    TEmulatedMedia Media;
    bool UnderrunProtection;
    const char* Error;
    int WrittenShare;  // percent of the image on the disc afterwards
    bool TrayOpen;
  };
  const TCase cases[] = {
      {"fail=write@100", TEmulatedMedia::CDR, true, "WRITER ERROR [MEDIUM ERROR (WRITE ERROR)]", -1, false},
      {"fail=calibration", TEmulatedMedia::CDR, true, "WRITER ERROR [MEDIUM ERROR (POWER CALIBRATION AREA ERROR)]", 0, false},
      {"fail=eject@50%", TEmulatedMedia::CDR, true, "WRITER ERROR [NOT READY (MEDIUM NOT PRESENT)]", 50, true},
      {"fail=eject@50%", TEmulatedMedia::DVDR, true, "WRITER ERROR [NOT READY (MEDIUM NOT PRESENT)]", 50, true},
      {"fail=underrun", TEmulatedMedia::CDR, false, "WRITER ERROR [MEDIUM ERROR (WRITE ERROR - LOSS OF STREAMING)]", 50, false},
      {"fail=underrun", TEmulatedMedia::CDR, true, "", 100, false},
      {"fail=busy", TEmulatedMedia::CDR, true, "WRITER ERROR [NOT READY (LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS)]", 100, false},
      {"fail=busy", TEmulatedMedia::DVDR, true, "WRITER ERROR [NOT READY (LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS)]", 100, false},
      {"slow=4x", TEmulatedMedia::CDR, true, "", 100, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Faults) + " on " + MediaName(c.Media));
    std::filesystem::remove(DiscFile());
    std::filesystem::remove(DiscFile() + ".state");
    Drives.Emulated = TEmulatedPassThrough();
    rig.Burner.ResetLayout(65535, 8191);
    Insert(c.Media);
    const std::string image = ImageFile(0);
    const uint32_t imageBlocks = uint32_t(image.size() / 2048);
    ASSERT_TRUE(ParseEmulatedFaults(c.Faults, Drive->Faults));
    rig.Burner.UnderrunProtection = c.UnderrunProtection;
    Sleeps.clear();
    EXPECT_EQ(WriteDisc(), c.Error);
    // A drive that never gets ready is given up after the writer's half hour, not waited for.
    EXPECT_LE(std::accumulate(Sleeps.begin(), Sleeps.end(), int64_t{0}), int64_t{31} * 60000);

    const TEmulatedDisc& disc = *Drive->Disc();
    EXPECT_EQ(Drive->TrayOpen(), c.TrayOpen);
    EXPECT_EQ(disc.Sessions, c.Error[0] ? 0 : 1);
    const uint32_t written = c.Error[0] ? disc.OpenBlocks : disc.Tracks.empty() ? 0 : disc.Tracks[0].Blocks;
    const uint32_t expected = c.WrittenShare < 0 ? 100 : uint32_t(uint64_t(imageBlocks) * c.WrittenShare / 100);
    EXPECT_NEAR(double(written), double(expected), 1.0);
    EXPECT_TRUE(DiscBytes(0, size_t(written) * 2048) == image.substr(0, size_t(written) * 2048));
    // What the drive holds is what it kept in its state file.
    const TEmulatedDisc reread(c.Media, DiscFile());
    EXPECT_EQ(reread.OpenBlocks, disc.OpenBlocks);
    EXPECT_EQ(reread.Sessions, disc.Sessions);

    rig.Burner.UnderrunProtection = true;
    std::filesystem::remove(DiscFile());
    std::filesystem::remove(DiscFile() + ".state");
    Drives.Emulated = TEmulatedPassThrough();
    Drive = &Drives.Emulated.AddDrive('E', std::make_unique<TEmulatedDrive>(c.Media, DiscFile()));
    Drive->Clock = [this] { return Now; };
    Drive->TimeScale = 1;
    EXPECT_EQ(WriteDisc(), "");
    EXPECT_TRUE(DiscBytes(0, image.size()) == image);
  }
}

// A new DVD+RW is formatted before the first block, and left as other drives read it: a
// background format still running at the end is stopped with a lead-out after the data.
TEST_F(PipelineDisc, NewDVDPlusRWIsFormattedAndLeftReadable)
{
  struct TCase {
    const char* Name;
    const char* Faults;
    double TimeScale;
    const char* Error;
    TBackgroundFormat Format;  // as the drive holds it afterwards; one still running stops
                               // where the drive lets go of the disc
    bool Stopped;              // the writer stopped the format (compatible stop, 010b)
    int WrittenShare;          // percent of the image on the disc
  };
  const TCase cases[] = {
      {"format running at the end", "", 1, "", TBackgroundFormat::Stopped, true, 100},
      {"format done before the end", "", 0.001, "", TBackgroundFormat::Complete, false, 100},
      {"no background format", "fail=bgformat", 1, "", TBackgroundFormat::Complete, false, 100},
      {"format outlasts the wait", "fail=bgformat", 10,
       "WRITER ERROR [NOT READY (LOGICAL UNIT NOT READY, FORMAT IN PROGRESS)]", TBackgroundFormat::Running, false, 0},
      {"disc ejected while it formats", "fail=eject@50%", 1, "WRITER ERROR [NOT READY (MEDIUM NOT PRESENT)]",
       TBackgroundFormat::Running, false, 50},
      // The format ends meanwhile: the writer's half hour is longer.
      {"cache flush never ends", "fail=busy", 1,
       "WRITER ERROR [NOT READY (LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS)]", TBackgroundFormat::Complete, false, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(DiscFile());
    std::filesystem::remove(DiscFile() + ".state");
    Drives.Emulated = TEmulatedPassThrough();
    Drives.Closes.clear();
    Drives.Writes = 0;
    rig.Burner.ResetLayout(65535, 8191);
    Insert(TEmulatedMedia::DVDPlusRW);
    const std::string image = ImageFile(0);
    ASSERT_TRUE(ParseEmulatedFaults(c.Faults, Drive->Faults) || !*c.Faults);
    Drive->TimeScale = c.TimeScale;
    Sleeps.clear();
    EXPECT_EQ(WriteDisc(), c.Error);
    EXPECT_EQ(Drive->Disc()->Format, c.Format);

    const size_t written = image.size() / 2048 * size_t(c.WrittenShare) / 100;
    EXPECT_NEAR(double(Drive->Disc()->RandomEnd), double(written), 1.0);
    EXPECT_TRUE(DiscBytes(0, written * 2048) == image.substr(0, written * 2048));
    if (c.WrittenShare == 0) EXPECT_EQ(Drives.Writes, 0);
    EXPECT_EQ(Drives.Closes.size(), c.Stopped ? 1u : 0u);
    if (c.Stopped) EXPECT_EQ(Drives.Closes[0][2] & 0x07, 2);
    if (std::string(c.Faults) == "fail=bgformat" && !*c.Error) {
      // The writer waited for the whole format, second by second.
      EXPECT_GT(std::count(Sleeps.begin(), Sleeps.end(), 1000), 400);
    }
    // Every wait has its bound: an hour for the format, half an hour for the flush.
    EXPECT_LE(std::accumulate(Sleeps.begin(), Sleeps.end(), int64_t{0}), int64_t{61} * 60000);
    // What the drive holds is what it kept in its state file.
    const TEmulatedDisc reread(TEmulatedMedia::DVDPlusRW, DiscFile());
    EXPECT_EQ(reread.Format, c.Format == TBackgroundFormat::Running ? TBackgroundFormat::Stopped : c.Format);
    EXPECT_EQ(reread.RandomEnd, Drive->Disc()->RandomEnd);
  }
}

// A write that failed, was stopped or lost its disc, then a clean write by a new run of the
// program (a new drive object reading the disc's state): either every reader sees exactly the
// clean write's files, or the clean write is refused with its reason and changes nothing.
TEST_F(PipelineDisc, WriteAfterAnUnfinishedOneIsReadWholeOrRefused)
{
#ifdef _WIN32
  GTEST_SKIP() << "the readers are Linux programs run through a POSIX shell";
#endif
  const std::string writeOnce =
      "THE DISC HOLDS AN UNFINISHED SESSION OF A WRITE THAT FAILED OR WAS STOPPED: IT TAKES NO FURTHER WRITE, USE ANOTHER DISC";
  const std::string rewritable = "THE DISC HOLDS AN UNFINISHED SESSION OF A WRITE THAT FAILED OR WAS STOPPED: BLANK IT FIRST";
  struct TCase {
    TEmulatedMedia Media;
    const char* Faults;  // of the first write; none: the user stops it after a few blocks
    const std::string* Refusal;  // of the second write; none: it is made
  };
  const TCase cases[] = {
      {TEmulatedMedia::CDR, "fail=write@300", &writeOnce},
      {TEmulatedMedia::CDR, "", &writeOnce},
      {TEmulatedMedia::CDR, "fail=calibration", nullptr},  // nothing reached the disc
      {TEmulatedMedia::CDRW, "fail=eject@50%", &rewritable},
      {TEmulatedMedia::CDRW, "", &rewritable},
      {TEmulatedMedia::DVDR, "fail=write@300", &writeOnce},
      {TEmulatedMedia::DVDR, "fail=eject@50%", &writeOnce},
      {TEmulatedMedia::DVDR, "", &writeOnce},
      {TEmulatedMedia::DVDPlusRW, "fail=eject@50%", nullptr},
      {TEmulatedMedia::DVDRAM, "fail=write@300", nullptr},
      {TEmulatedMedia::DVDRAM, "", nullptr},
  };
  WriteFile(temp.File("first/Images/old.jpg"), Content(1000000, 7));
  WriteFile(temp.File("first/old.txt"), "the failed write");
  WriteFile(temp.File("second/Images/new.jpg"), Content(300000, 8));
  WriteFile(temp.File("second/new notes.txt"), "the clean write");
  const auto expected = Tree(temp.File("second"));
  const auto newDrive = [this](TEmulatedMedia media) {
    Drives.Emulated = TEmulatedPassThrough();
    Drive = &Drives.Emulated.AddDrive('E', std::make_unique<TEmulatedDrive>(media, DiscFile()));
    Drive->Clock = [this] { return Now; };
    Drive->TimeScale = 1;
  };
  const auto write = [this](const char* folder) {
    rig.Burner.ResetLayout(65535, 8191);
    AddFolderTree(rig.Burner, temp.File(folder), "\\");
    return WriteDisc();
  };
  rig.Burner.Sleep = [this](int32_t ms) { Now += uint64_t(ms); };
  rig.Burner.FinalizeDisc = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(MediaName(c.Media)) + " after " + (*c.Faults ? c.Faults : "an abort"));
    std::filesystem::remove(DiscFile());
    std::filesystem::remove(DiscFile() + ".state");
    newDrive(c.Media);
    ASSERT_TRUE(rig.Burner.InitializeASPI(true));
    ASSERT_TRUE(rig.Burner.SelectDriveLetter('E'));
    ASSERT_TRUE(ParseEmulatedFaults(c.Faults, Drive->Faults) || !*c.Faults);
    Drives.Writes = 0;
    Drives.BeforeWrite = [this, &c] {
      if (!*c.Faults && Drives.Writes == 3) rig.Burner.AbortWrite();
    };
    EXPECT_NE(write("first"), "");
    Drives.BeforeWrite = nullptr;

    newDrive(c.Media);
    const std::string before = ReadAll(DiscFile()) + ReadAll(DiscFile() + ".state");
    const std::string error = write("second");
    if (c.Refusal) {
      EXPECT_EQ(error, *c.Refusal);
      EXPECT_TRUE(ReadAll(DiscFile()) + ReadAll(DiscFile() + ".state") == before);
      if (c.Media != TEmulatedMedia::CDRW) continue;
      ASSERT_TRUE(rig.Burner.EraseDisc(false, nullptr));
      EXPECT_EQ(write("second"), "");
    } else {
      EXPECT_EQ(error, "");
    }
    for (const auto& [reader, seen] : ReadersSee(DiscFile(), temp.File("out"))) {
      if (reader != "isoinfo") {
        EXPECT_EQ(seen, expected) << reader;
        continue;
      }
      std::map<std::string, std::string> names;
      for (const auto& [rel, content] : expected) names[rel] = "listed";
      EXPECT_EQ(seen, names) << reader;
    }
  }
}

TEST_F(PipelineDisc, SlowDriveShowsItsSpeed)
{
  Insert(TEmulatedMedia::CDR);
  Drive->Faults.WriteSpeedX = 4;
  std::vector<std::string> lines;
  rig.Burner.OnDebugMessage = [&](TSCSIDevice*, const std::string& line, uint8_t) { lines.push_back(line); };
  EXPECT_EQ(WriteDisc(), "");
  EXPECT_NE(std::find(lines.begin(), lines.end(), ">>> STARTING WRITE PROCESS ON CD-R AT 4X"), lines.end());
}

TEST_F(PipelineDisc, DeletedSourceFailsBeforeAnyWrite)
{
  Insert(TEmulatedMedia::CDR);
  std::filesystem::remove(Photo);
  rig.Burner.BuildFileSystem(false);
  EXPECT_FALSE(rig.Burner.StartDiscWrite());
  EXPECT_EQ(rig.DoneCount, 1);
  EXPECT_EQ(rig.Error, "CAN'T OPEN FILE \"" + Photo + "\" OR FILE IS IN USES BY OTHER SOFTWARE");
  EXPECT_EQ(rig.DoneFile, Photo);
  EXPECT_EQ(Drives.Writes, 0);
}

} // namespace

} // namespace pv
