// The device layer against the emulated recorder, through the internal transport.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../device/transport_reset.h"
#include "../temp_folder.h"
#include "device/aspiloader.h"
#include "device/ptemulation.h"
#include "device/scsidevice.h"
#include "emulator/emulateddrive.h"

namespace pv {

namespace {

class EmulatedDevice : public ::testing::Test {
 protected:
  pv::TTempFolder Folder;
  // The transport holds a raw pointer to this object once SetPassThrough has been called, so it
  // has to outlive every command sent through Device.
  std::unique_ptr<TEmulatedPassThrough> Drives;
  TSCSIDevice Device;

  uint64_t Now = 0;  // the drives' time, when a test steps it
  std::vector<int32_t> Sleeps;

  // The pass-through is installed before InitializeASPI, which builds the device list from it.
  // Sleep does nothing here, so retry loops in the device layer finish without real waiting.
  void Insert(const std::string& Setting) {
    Drives = CreateEmulatedPassThrough(Setting);
    SetPassThrough(Drives.get());
    Device.Sleep = [](int32_t) {};
    ASSERT_TRUE(Device.InitializeASPI(true));
  }
  // Drives whose time passes only while the device layer sleeps.
  void InsertStepped(const std::string& Setting) {
    Drives = CreateEmulatedPassThrough(Setting);
    // Only G and H are put on the stepped clock, so tests that use this helper name their drives G
    // or H. The clock is in place before InitializeASPI, so the device layer's first commands
    // already run on Now.
    for (const char letter : {'G', 'H'}) {
      if (TEmulatedDrive* drive = Drives->DriveOf(letter)) {
        drive->Clock = [this] { return Now; };
        drive->TimeScale = 1;
      }
    }
    SetPassThrough(Drives.get());
    Device.Sleep = [this](int32_t ms) {
      Sleeps.push_back(ms);
      Now += uint64_t(ms);
    };
    ASSERT_TRUE(Device.InitializeASPI(true));
  }
  // The transports are reset here because Drives is destroyed with the fixture right after, and
  // they would otherwise keep its pointer. CurrentDiscType is shared by the tests and goes back to
  // 0 for the next one.
  void TearDown() override {
    ResetTransports();
    CurrentDiscType = 0;
  }
};

TEST_F(EmulatedDevice, ListedSelectedAndWritten) {
  const std::string disc = Folder.File("blank.disc");
  Insert("Y:cd-r:" + disc);
  ASSERT_EQ(Device.DeviceList, std::vector<std::string>{"0:0:0,Y: PICTORVLEMULATED WRITER 1.0 "});
  ASSERT_TRUE(Device.SelectDriveLetter('Y'));
  EXPECT_EQ(Device.DeviceDescription, "PICTORVL EMULATED WRITER  1.0 ");
  EXPECT_TRUE(Device.Capabilities & capWriteCDR);
  EXPECT_TRUE(Device.Capabilities & capUnderrunProtection);
  EXPECT_EQ(Device.DeviceMaxWriteSpeed, 40);

  CurrentDiscType = Device.GetDiscType();
  EXPECT_EQ(CurrentDiscType, dtCDR);
  // A CD of 359849 blocks less the 2 that the track's run-out takes.
  EXPECT_EQ(Device.GetFreeBlocks(), 359847u);
  EXPECT_TRUE(Device.WaitUnitReady(10000, 1000));
  Device.FinalizeDisc = true;
  ASSERT_TRUE(Device.SetWriteParameters(false, true, CurrentDiscType)) << Device.LastError;
  EXPECT_TRUE(Device.SetCDSpeed(0, 16));

  std::vector<uint8_t> block(31 * 2048, 0x5A);
  ReleaseAfterCommand = false;
  // Ten writes of 31 blocks start at 0, 31, ... 279 and leave 310 as the next writable block. That
  // is why the repeated write at 0 below is refused.
  for (uint32_t lba = 0; lba < 310; lba += 31) ASSERT_TRUE(Device.Write10(lba, 31, 0x50, uint32_t(block.size()), block.data()));
  EXPECT_FALSE(Device.Write10(0, 31, 0x50, uint32_t(block.size()), block.data()));
  EXPECT_EQ(Device.LastError, "ILLEGAL REQUEST (INVALID ADDRESS FOR WRITE)");
  ReleaseAfterCommand = true;
  EXPECT_TRUE(Device.SynchronizeCache(120000, false));
  ASSERT_TRUE(Device.CloseTrackSession(false, CloseImmediate));
  ASSERT_TRUE(Device.RefreshDiscInformation());
  EXPECT_EQ(Device.DiscInformation[2] & 0x03, 2);
  // The file holds the 310 written blocks only; the run-out counts on the disc but is not stored.
  EXPECT_EQ(std::filesystem::file_size(disc), 310u * 2048);
  EXPECT_EQ(Device.GetFreeBlocks(), 0u);
}

TEST_F(EmulatedDevice, DiscTypesAndFreeSpaceOfEachMedia) {
  Insert("D:cd-rw:" + Folder.File("rw") + ";E:dvd-r:" + Folder.File("dvd") + ";F:dvd-ram:" + Folder.File("ram"));
  ASSERT_EQ(Device.DeviceList.size(), 3u);
  const std::tuple<char, TDiscType, uint32_t> cases[] = {
      {'D', dtCDRW, 359847}, {'E', dtDVDR, 2298496}, {'F', dtDVDRAM, 2236704}};
  for (const auto& [letter, type, free] : cases) {
    ASSERT_TRUE(Device.SelectDriveLetter(letter));
    CurrentDiscType = Device.GetDiscType();
    EXPECT_EQ(CurrentDiscType, type) << letter;
    EXPECT_EQ(Device.GetFreeBlocks(), free) << letter;
    EXPECT_TRUE(Device.WaitUnitReady(10000, 1000)) << letter;
  }
}

TEST_F(EmulatedDevice, NewDiscIsRetriedOnceAndWaitedFor) {
  InsertStepped("G:cd-r:" + Folder.File("disc"));
  ASSERT_TRUE(Device.SelectDriveLetter('G'));
  TEmulatedDrive& drive = *Drives->DriveOf('G');
  drive.OpenTray();
  drive.CloseTray();
  // Drops the sleeps of selecting the drive, so that only those caused by the new disc are
  // compared.
  Sleeps.clear();
  EXPECT_EQ(Device.GetDiscType(), dtCDR) << Device.LastError;
  // Time moves only in these sleeps, so four of 500 ms cover the 2000 ms spin-up exactly.
  EXPECT_EQ(Sleeps, std::vector<int32_t>(4, 500));  // two seconds of spin-up

  // This counter refuses the next 1000 commands whatever the clock says, so the wait gives up long
  // before it is used up.
  drive.BecomingReadyCommands = 1000;
  EXPECT_FALSE(Device.WaitUnitReady(10000, 500));
  EXPECT_EQ(Device.LastError, "NOT READY (LOGICAL UNIT IS IN PROCESS OF BECOMING READY)");
}

TEST_F(EmulatedDevice, CDRWIsErasedWithProgress) {
  InsertStepped("G:cd-rw:" + Folder.File("rw") + ";H:cd-r:" + Folder.File("r"));
  ASSERT_TRUE(Device.SelectDriveLetter('G'));
  TEmulatedDrive& drive = *Drives->DriveOf('G');
  std::vector<uint8_t> block(2048, 0x5A);
  ASSERT_EQ(Device.GetDiscType(), dtCDRW);
  ASSERT_TRUE(Device.SetWriteParameters(false, true, dtCDRW));
  ASSERT_TRUE(Device.Write10(0, 1, 0x50, 2048, block.data()));
  ASSERT_TRUE(Device.CloseTrackSession(false, false));
  std::vector<int> progress;
  std::vector<bool> done;
  // The handler stays set for the whole test and gets true when an erase failed. The last check
  // reads the four results together: the first erase, the minimal one, the full one, and the
  // refused one on the CD-R.
  Device.OnEraseDone = [&](TSCSIDevice*, bool WithError) { done.push_back(WithError); };
  EXPECT_TRUE(Device.EraseDisc(false, [&](int percent) {
    EXPECT_TRUE(Device.Erasing);
    progress.push_back(percent);
  }));
  EXPECT_FALSE(Device.Erasing);
  EXPECT_EQ(done, std::vector<bool>{false});
  ASSERT_GE(progress.size(), 20u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_TRUE(drive.Disc()->Blank());

  // A minimal blank erases the table of contents only: the data stays readable past it. A
  // full one erases every block and takes the drive the time to write them all.
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "minimal");
    // Block 0 can be written again only because the erase before this pass left the disc blank.
    ASSERT_TRUE(Device.Write10(0, 1, 0x50, 2048, block.data()));
    ASSERT_TRUE(Device.CloseTrackSession(false, false));
    const uint64_t start = Now;
    ASSERT_TRUE(Device.EraseDisc(full, nullptr));
    EXPECT_TRUE(drive.Disc()->Blank());
    // Reads the disc file behind the drive's back, since a blank disc no longer tells what its
    // blocks still hold.
    std::ifstream in(Folder.File("rw"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (full) {
      EXPECT_GE(Now - start, 480000u);
      // An empty file passes as well: there is no byte in it that differs from zero.
      EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
    } else {
      EXPECT_LT(Now - start, 60000u);
      EXPECT_TRUE(bytes.substr(0, 2048) == std::string(2048, 0x5A));
    }
  }

  ASSERT_TRUE(Device.SelectDriveLetter('H'));
  EXPECT_FALSE(Device.EraseDisc(true, nullptr));
  EXPECT_EQ(Device.LastError, "ILLEGAL REQUEST (CANNOT WRITE MEDIUM - INCOMPATIBLE FORMAT)");
  EXPECT_EQ(done, (std::vector<bool>{false, false, false, true}));
}

TEST_F(EmulatedDevice, NotReadyDriveRunsOutOfTime) {
  Insert("G:cd-r:" + Folder.File("disc"));
  ASSERT_TRUE(Device.SelectDriveLetter('G'));
  Drives->DriveOf('G')->OpenTray();
  EXPECT_FALSE(Device.TestUnitReady(5000));
  EXPECT_EQ(Device.LastError, "NOT READY (MEDIUM NOT PRESENT - TRAY OPEN)");
  EXPECT_EQ(Device.GetDiscType(), dtUndetermined);
  Drives->DriveOf('G')->CloseTray();
  // With the tray closed again, the refusals now come from the counter. Sleep returns at once in
  // this test, so the wait runs out without taking real time.
  Drives->DriveOf('G')->BecomingReadyCommands = 1000;
  EXPECT_FALSE(Device.WaitUnitReady(10000, 5000));
}

}  // namespace

} // namespace pv
