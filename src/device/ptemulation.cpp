/*
 * Answers ASPI requests from a table of CD drives that is indexed by drive number. SptiInitialize
 * fills the table by probing each CD letter and settles the adapter count; until then no address
 * is found. SptiSendRequest then picks the handler by request code, and an execute request looks
 * up its drive by address, opens the handle when needed and runs one blocking pass-through
 * command. SptiShutdown closes the handles and empties the table, which is shared without a lock.
 */
#include "device/ptemulation.h"

#include <algorithm>
#include <cstring>

#include "device/requestblock.h"

namespace pv {

bool SptiReady = false;
uint8_t SptiAdapters = 0;
std::array<TSptiDrive, 27> SptiDrives;
uint8_t SptiProvisionalTarget = 0;
std::atomic<bool> ReleaseAfterCommand{false};

namespace {

constexpr int FirstDrive = 2;  // C
constexpr int LastDrive = 26;
constexpr uint8_t ProbeInquiryLength = 0x60;
const char ManagerIdentification[17] = "PICTORVALE SPTI ";

char LetterOf(int DriveNumber) { return char('A' + DriveNumber); }

void ResetState() {
  SptiReady = false;
  SptiAdapters = 0;
  SptiDrives.fill(TSptiDrive{});
  SptiProvisionalTarget = 0;
}

// One more than the highest port number in use, gaps included: ports 0 and 3 give 4. An empty
// table gives 1.
uint8_t SptiAdapterCount() {
  uint8_t highest = 0;
  for (int n = 1; n <= LastDrive; ++n) highest = std::max(highest, SptiDrives[n].HostAdapter);
  return uint8_t(highest + 1);
}

// Present is set only after the drive could be opened and INQUIRY was carried out; otherwise no
// request finds the entry.
void SptiProbeDrive(int Number) {
  TSptiDrive& drive = SptiDrives[Number];
  TPassThrough& os = PassThrough();
  const TDriveHandle handle = os.OpenDrive(LetterOf(Number));
  if (handle == InvalidDriveHandle) return;
  uint8_t data[1025] = {};
  TPassThroughCommand inquiry;
  inquiry.CDB[0] = 0x12;
  inquiry.CDB[4] = ProbeInquiryLength;
  inquiry.CDBLength = 6;
  inquiry.Direction = TDataDirection::In;
  inquiry.Data = data;
  inquiry.DataLength = ProbeInquiryLength;
  inquiry.SenseLength = 24;
  if (!os.Execute(handle, inquiry)) {
    os.CloseDrive(handle);
    return;
  }
  std::memcpy(drive.InquiryData, data, sizeof drive.InquiryData);
  TScsiAddress address;
  if (os.QueryDriveAddress(handle, address)) {
    drive.HostAdapter = address.PortNumber;
    drive.Target = address.TargetId;
    drive.Lun = address.Lun;
  } else {
    drive.HostAdapter = 0;
    // Without an address the drive gets the next provisional target number, and the special LUN
    // marks it until SptiInitialize assigns its adapter.
    drive.Target = SptiProvisionalTarget++;
    drive.Lun = SptiProvisionalLun;
  }
  drive.Present = true;
  drive.DriveNumber = uint8_t(Number);
  drive.Handle = InvalidDriveHandle;
  os.CloseDrive(handle);
}

void HostAdapterInquiry(THostAdapterInquiry& Request) {
  Request.AdapterCount = SptiAdapters;
  if (Request.HostAdapter >= SptiAdapters) {
    Request.Status = rsInvalidHostAdapter;
    return;
  }
  Request.AdapterScsiId = 7;
  std::memcpy(Request.ManagerId, ManagerIdentification, 16);
  std::memset(Request.AdapterId, 0, 16);
  std::memcpy(Request.AdapterId, "SPTI ", 5);
  Request.AdapterId[5] = char('0' + Request.HostAdapter % 10);
  std::memset(Request.AdapterSpecific, 0, 16);
  Request.AdapterSpecific[0] = 0x07;  // buffer alignment mask 0007h
  Request.AdapterSpecific[3] = 8;     // maximum targets
  const uint32_t maxTransfer = 16711680;
  // Stored low byte first: 16711680 is FF0000h, so the bytes are 00 00 FF 00.
  for (int i = 0; i < 4; ++i) Request.AdapterSpecific[4 + i] = uint8_t(maxTransfer >> (8 * i));
  Request.Status = rsComplete;
}

void Execute(TCommandRequest& Request) {
  TCommandBlock& block = Request.Block;
  const uint8_t number = SptiFindDrive(block.HostAdapter, block.Target, block.Lun);
  if (number == 0) {
    block.Status = rsNoDevice;
    return;
  }
  TSptiDrive& drive = SptiDrives[number];
  // INQUIRY is answered from the data kept by the probe, at most 36 bytes, without touching the
  // drive or its handle.
  if (block.CDB[0] == 0x12) {
    if (block.HostAdapter >= SptiAdapters) {
      block.Status = rsInvalidHostAdapter;
      return;
    }
    if (Request.Data) std::memcpy(Request.Data, drive.InquiryData, std::min<uint32_t>(36, block.DataLength));
    block.Status = rsComplete;
    return;
  }
  TPassThrough& os = PassThrough();
  if (drive.Handle == InvalidDriveHandle) drive.Handle = os.OpenDrive(LetterOf(number));

  TPassThroughCommand command;
  command.CDBLength = std::min<uint8_t>(block.CDBLength, 16);
  std::memcpy(command.CDB, block.CDB, command.CDBLength);
  command.SenseLength = std::min<uint8_t>(block.SenseLength, sizeof command.Sense);
  command.Direction = (block.Flags & rfDataIn)    ? TDataDirection::In
                      : (block.Flags & rfDataOut) ? TDataDirection::Out
                                                  : TDataDirection::None;
  command.Data = Request.Data;
  command.DataLength = Request.Data ? block.DataLength : 0;

  const bool done = drive.Handle != InvalidDriveHandle && os.Execute(drive.Handle, command);
  if (!done) Request.TransportError = drive.Handle == InvalidDriveHandle ? "CAN'T OPEN THE DRIVE" : command.ErrorText;
  const uint8_t senseLength = std::min<uint8_t>(command.SenseLength, sizeof command.Sense);
  // A GOOD status counts as success only with no sense bytes or with the full 32 reported; GOOD
  // with 18 sense bytes becomes rsError and passes the sense on.
  if (done && command.ScsiStatus == tsGood && (senseLength == 0 || senseLength == 32)) {
    block.Status = rsComplete;
  } else {
    block.Status = rsError;
    std::memcpy(block.Sense, command.Sense, done ? senseLength : 0);
    // A command that was not carried out reports GOOD here, so the caller does not take it for a
    // CHECK CONDITION; the reason is in TransportError.
    block.TargetStatus = done ? command.ScsiStatus : tsGood;
  }
  if (ReleaseAfterCommand && drive.Handle != InvalidDriveHandle) {
    os.CloseDrive(drive.Handle);
    drive.Handle = InvalidDriveHandle;
  }
}

}  // namespace

uint8_t SptiInitialize() {
  if (SptiReady) return 0;
  ResetState();
  uint8_t count = 0;
  TPassThrough& os = PassThrough();
  for (int number = FirstDrive; number <= LastDrive; ++number) {
    if (!os.IsCDDrive(LetterOf(number))) continue;
    SptiProbeDrive(number);
    if (SptiDrives[number].Present) ++count;
  }
  SptiAdapters = SptiAdapterCount();
  // These drives counted under adapter 0 so far. With real ports 0 and 1 the first count is 2,
  // they move to adapter 2, and the new count is 3.
  if (SptiProvisionalTarget != 0) {
    // Drives without a readable address share one extra adapter.
    for (TSptiDrive& drive : SptiDrives) {
      if (drive.Present && drive.Lun == SptiProvisionalLun) {
        drive.Lun = 0;
        drive.HostAdapter = SptiAdapters;
      }
    }
    SptiAdapters = SptiAdapterCount();
  }
  SptiReady = true;
  return count;
}

bool SptiShutdown() {
  if (!SptiReady) return false;
  for (int number = FirstDrive; number <= LastDrive; ++number) {
    // Handles must be closed before ResetState overwrites them.
    if (SptiDrives[number].Handle != InvalidDriveHandle) PassThrough().CloseDrive(SptiDrives[number].Handle);
  }
  ResetState();
  return true;
}

uint32_t SptiSupportInfo() { return SptiAdapters != 0 ? 0x0100u + SptiAdapters : 0xE800u; }

uint8_t SptiFindDrive(uint8_t Adapter, uint8_t Target, uint8_t Lun) {
  for (int number = FirstDrive; number <= LastDrive; ++number) {
    const TSptiDrive& drive = SptiDrives[number];
    if (drive.Present && drive.HostAdapter == Adapter && drive.Target == Target && drive.Lun == Lun)
      return uint8_t(number);
  }
  // 0 can mean "not found" because the table is filled from drive number 2 on.
  return 0;
}

uint32_t SptiSendRequest(void* Request) {
  if (!Request) return rsError;
  // Code and Status are bytes 0 and 1 of every block, so they can be read before the type is
  // known. An execute request must be a whole TCommandRequest, since the data pointer lies behind
  // its block.
  uint8_t* header = static_cast<uint8_t*>(Request);
  switch (header[0]) {
    case rcHostAdapterInquiry:
      HostAdapterInquiry(*static_cast<THostAdapterInquiry*>(Request));
      return header[1];
    case rcDeviceType: {
      auto& request = *static_cast<TDeviceTypeBlock*>(Request);
      const bool known = SptiFindDrive(request.HostAdapter, request.Target, request.Lun) != 0;
      request.Status = known ? rsComplete : rsNoDevice;
      request.DeviceType = known ? 5 : 0x1F;
      return request.Status;
    }
    case rcExecute:
      Execute(*static_cast<TCommandRequest*>(Request));
      return header[1];
    case rcDiskInformation:
      header[1] = rsPending;  // never completed: the drive letter comes from the address query
      return rsError;
    // Abort requests end here too: a command has finished before its send returns, so there is
    // nothing to stop.
    default:
      header[1] = rsError;
      return rsError;
  }
}

} // namespace pv
