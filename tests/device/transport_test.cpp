/*
 * Tests the built-in transport, from loading it down to the commands it hands to the operating
 * system. TFakePassThrough plays the operating system: a test adds drives, calls SptiInitialize or
 * LoadASPI to probe them, then sends request blocks and checks the block, the data buffer and the
 * recorded CDBs. Drives must be added before the probe, since the transport answers from what it
 * found then. The transport state is process-wide, so the fixture resets it after each test, while
 * the last test runs without a fake and cleans up itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "device/aspiloader.h"
#include "device/ptemulation.h"
#include "device/scsidevice.h"
#include "transport_fakes.h"

namespace pv {

namespace {

// Machine installs the fake when a test starts, and its destructor shuts the transport down and
// clears the globals, so a test may change flags such as ReleaseAfterCommand without restoring
// them.
class Transport : public ::testing::Test {
 protected:
  TFakeMachine Machine;

  // The result refers into the Drives vector. Another AddDrive can move the elements, so finish
  // with the reference before adding the next drive.
  TFakeDrive& AddDrive(char Letter, bool Addressable, uint8_t Port = 0, uint8_t Target = 0) {
    TFakeDrive drive;
    drive.Letter = Letter;
    drive.Addressable = Addressable;
    drive.Address = {Port, 0, Target, 0};
    Machine.OS.Drives.push_back(drive);
    return Machine.OS.Drives.back();
  }
};

TEST_F(Transport, NoDriveLoadsNothing) {
  TSCSIDevice device;
  EXPECT_FALSE(device.InitializeASPI(true));
  EXPECT_FALSE(ASPILoaded);
  EXPECT_FALSE(device.ASPIInitialized());
  EXPECT_TRUE(device.DeviceList.empty());
  // With no transport loaded the command fails quietly: false, and no error text.
  EXPECT_FALSE(device.TestUnitReady(5000));
  EXPECT_EQ(device.LastError, "");
}

TEST_F(Transport, LoadsInternalLayerWhenADriveAnswers) {
  AddDrive('E', true, 0, 1);
  ASSERT_TRUE(LoadASPI(true));
  EXPECT_EQ(ASPILayerName, "PTASPI32");
  EXPECT_EQ(SupportInfoEntry(), 0x0101u);
  EXPECT_EQ(Machine.OS.OpenHandles, 0);  // probing closes what it opened
}

// Drives are indexed by letter counted from A, so D is 3 and F is 5. Without an address of their
// own they share adapter 1 and take targets 0 and 1 in order. SptiAdapters is the highest adapter
// number plus one, hence 2 although adapter 0 has no drive.
TEST_F(Transport, UnaddressableDrivesGetProvisionalAddresses) {
  AddDrive('D', false);
  AddDrive('F', false);
  EXPECT_EQ(SptiInitialize(), 2);
  EXPECT_EQ(SptiAdapters, 2);
  EXPECT_EQ(SptiFindDrive(1, 0, 0), 3);
  EXPECT_EQ(SptiFindDrive(1, 1, 0), 5);
  EXPECT_EQ(SptiDrives[3].Lun, 0);
  // The result counts the drives found by this call, so 0 here does not mean that there are none.
  EXPECT_EQ(SptiInitialize(), 0);  // already initialised
  EXPECT_TRUE(SptiShutdown());
  EXPECT_FALSE(SptiShutdown());
}

TEST_F(Transport, AddressedAndProvisionalDrivesMix) {
  AddDrive('D', true, 1, 2);
  AddDrive('E', false);
  EXPECT_EQ(SptiInitialize(), 2);
  EXPECT_EQ(SptiFindDrive(1, 2, 0), 3);
  EXPECT_EQ(SptiFindDrive(2, 0, 0), 4);  // one adapter above the highest one read
  // Adapter 1 was read and adapter 2 made up, so numbers 0 to 2 give a count of 3.
  EXPECT_EQ(SptiAdapters, 3);
}

TEST_F(Transport, HostAdapterInquiry) {
  AddDrive('D', true);
  SptiInitialize();
  THostAdapterInquiry inquiry{};
  inquiry.Code = rcHostAdapterInquiry;
  EXPECT_EQ(SptiSendRequest(&inquiry), rsComplete);
  EXPECT_EQ(inquiry.AdapterCount, 1);
  EXPECT_EQ(inquiry.AdapterScsiId, 7);
  EXPECT_EQ(std::string(inquiry.AdapterId), "SPTI 0");
  EXPECT_EQ(inquiry.AdapterSpecific[0], 0x07);
  EXPECT_EQ(inquiry.AdapterSpecific[3], 8);
  // Bytes 4 to 6 are joined with the lowest first. 16711680 is 0xFF0000, so bytes 4 and 5 must be
  // 0 and byte 6 must be 0xFF.
  EXPECT_EQ(inquiry.AdapterSpecific[4] | inquiry.AdapterSpecific[5] << 8 | inquiry.AdapterSpecific[6] << 16, 16711680);

  // Adapter numbers start at 0, so with one adapter number 1 is the first invalid one. The count
  // is still filled in, which lets a caller learn the valid range from a failed inquiry.
  THostAdapterInquiry beyond{};
  beyond.HostAdapter = 1;
  SptiSendRequest(&beyond);
  EXPECT_EQ(beyond.Status, rsInvalidHostAdapter);
  EXPECT_EQ(beyond.AdapterCount, 1);
}

TEST_F(Transport, DeviceTypeDiskInformationAndAbort) {
  AddDrive('D', true, 0, 3);
  SptiInitialize();
  TDeviceTypeBlock type{};
  type.Code = rcDeviceType;
  type.Target = 3;
  SptiSendRequest(&type);
  EXPECT_EQ(type.Status, rsComplete);
  EXPECT_EQ(type.DeviceType, 5);
  // The same block is used again, so the type 5 of the first answer must be overwritten, not left
  // standing beside the error.
  type.Target = 4;
  SptiSendRequest(&type);
  EXPECT_EQ(type.Status, rsNoDevice);
  EXPECT_EQ(type.DeviceType, 0x1F);

  TDiskInfoBlock info{};
  info.Code = rcDiskInformation;
  info.Target = 3;
  // An unsupported request is refused through the return value alone; the block keeps its
  // zero-initialised status. A caller that polls Status would go on seeing it as pending. The
  // abort below sets both.
  EXPECT_EQ(SptiSendRequest(&info), rsError);
  EXPECT_EQ(info.Status, rsPending);

  TAbortRequest abort;
  abort.Block.Code = rcAbort;
  EXPECT_EQ(SptiSendRequest(&abort), rsError);
  EXPECT_EQ(abort.Block.Status, rsError);
  EXPECT_EQ(SptiSendRequest(nullptr), rsError);
}

TEST_F(Transport, InquiryIsAnsweredFromTheProbe) {
  AddDrive('D', true);
  SptiInitialize();
  // The probe has already sent its own INQUIRY, so the number of sent commands is noted here and
  // must not grow.
  const size_t probes = Machine.OS.Sent.size();
  uint8_t data[128];
  // The filler shows where the answer ends: byte 36 must still hold 0xEE although the request
  // offers 128 bytes.
  std::memset(data, 0xEE, sizeof data);
  TCommandRequest request;
  request.Block.Code = rcExecute;
  request.Block.CDB[0] = 0x12;
  request.Block.DataLength = 128;
  request.Data = data;
  SptiSendRequest(&request);
  EXPECT_EQ(request.Block.Status, rsComplete);
  EXPECT_EQ(Machine.OS.Sent.size(), probes);
  EXPECT_EQ(data[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 8), 8), "VENDOR  ");
  EXPECT_EQ(data[36], 0xEE);  // 36 bytes only

  request.Block.Target = 1;
  SptiSendRequest(&request);
  EXPECT_EQ(request.Block.Status, rsNoDevice);
}

TEST_F(Transport, CommandsReachThePassThrough) {
  TFakeDrive& drive = AddDrive('D', true);
  TPassThroughCommand seen;
  // The copy is taken before the answer is filled in, so seen holds the command as the transport
  // built it. The fake handles INQUIRY itself, so probing does not reach this function. Returning
  // true means that the call went through, even when the drive reports a check condition.
  drive.Answer = [&](TPassThroughCommand& command) {
    seen = command;
    if (command.CDB[0] == 0x2A) {
      command.ScsiStatus = tsCheckCondition;
      command.SenseLength = 18;
      command.Sense[0] = 0x70;
      command.Sense[2] = 0x03;
      command.Sense[12] = 0x0C;
    } else {
      command.SenseLength = 0;
    }
    return true;
  };
  SptiInitialize();
  uint8_t data[2048] = {};
  TCommandRequest request;
  request.Block.Code = rcExecute;
  request.Block.Flags = rfEventNotify | rfDataIn;
  request.Block.CDBLength = 10;
  request.Block.SenseLength = 32;
  request.Block.CDB[0] = 0x51;
  request.Block.DataLength = 34;
  request.Data = data;
  SptiSendRequest(&request);
  EXPECT_EQ(request.Block.Status, rsComplete);
  EXPECT_EQ(seen.Direction, TDataDirection::In);
  EXPECT_EQ(seen.DataLength, 34u);
  EXPECT_EQ(seen.Data, data);  // no copy
  EXPECT_EQ(seen.CDBLength, 10);
  EXPECT_EQ(Machine.OS.OpenHandles, 1);  // kept open while ReleaseAfterCommand is off

  request.Block.Flags = rfEventNotify | rfDataOut;
  request.Block.CDB[0] = 0x2A;
  // Takes effect with the next command: the handle left open by the previous one is used up and
  // closed, bringing the count from 1 to 0.
  ReleaseAfterCommand = true;
  SptiSendRequest(&request);
  EXPECT_EQ(seen.Direction, TDataDirection::Out);
  EXPECT_EQ(request.Block.Status, rsError);
  EXPECT_EQ(request.Block.TargetStatus, tsCheckCondition);
  // The transfer itself worked and the drive refused the command, so the error shows in the target
  // status and sense bytes, not in the host status.
  EXPECT_EQ(request.Block.HostStatus, 0);
  EXPECT_EQ(request.Block.Sense[2], 0x03);
  EXPECT_EQ(request.Block.Sense[12], 0x0C);
  EXPECT_EQ(Machine.OS.OpenHandles, 0);

  // With neither data flag set the direction is None, even though Data and DataLength still hold
  // the values of the earlier requests.
  request.Block.Flags = rfEventNotify;
  request.Block.CDB[0] = 0x00;
  SptiSendRequest(&request);
  EXPECT_EQ(seen.Direction, TDataDirection::None);
}

// Here the operating system call fails, so no drive status exists. The request must end in error
// all the same, and callers cannot rely on the target status to notice it.
TEST_F(Transport, FailedPassThroughCallReportsErrorWithGoodTargetStatus) {
  TFakeDrive& drive = AddDrive('D', true);
  drive.Answer = [](TPassThroughCommand&) { return false; };
  SptiInitialize();
  TCommandRequest request;
  request.Block.Code = rcExecute;
  request.Block.CDB[0] = 0x00;
  request.Block.CDBLength = 6;
  SptiSendRequest(&request);
  EXPECT_EQ(request.Block.Status, rsError);
  EXPECT_EQ(request.Block.TargetStatus, tsGood);
}

TEST_F(Transport, ReloadProbesTheDrivesAgain) {
  AddDrive('D', true);
  ASSERT_TRUE(LoadASPI(true));
  Machine.OS.Drives.clear();
  // True although nothing is loaded afterwards: the result does not tell whether a drive was
  // found, so ASPILoaded has to be checked. The choice of the internal layer survives the reload.
  EXPECT_TRUE(ReloadASPI());
  EXPECT_FALSE(ASPILoaded);
  EXPECT_TRUE(PreferInternal);
}

// Runs without the fixture and so without fake drives. It is skipped where /dev/sr0 exists or the
// environment variable is set, because a drive found there would break the expectations.
TEST(TransportSystem, MachineWithoutOpticalDriveLoadsNothingQuickly) {
  struct stat info;
  if (stat("/dev/sr0", &info) == 0 || std::getenv("PICTORVALE_EMULATED_DRIVE"))
    GTEST_SKIP() << "this machine has a drive";
  TSCSIDevice device;
  EXPECT_FALSE(device.InitializeASPI(true));
  EXPECT_TRUE(device.DeviceList.empty());
  // The address is well formed but no such device is in the list, so the selection must end at
  // adapter 254 and not at the 0 given in the text.
  device.SelectDevice("0:0:0,D: X");
  EXPECT_EQ(device.HostAdapter, 254);
  EXPECT_FALSE(device.SelectDriveLetter('D'));
  SptiShutdown();
}

}  // namespace

} // namespace pv
