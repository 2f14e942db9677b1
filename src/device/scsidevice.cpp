/*
 * Keeps one selected drive, named by adapter, target and LUN, and sends it request blocks through
 * SendRequestEntry. Once a transport is loaded, the adapter inquiry and the scan fill DeviceList;
 * SelectDevice or SelectDriveLetter then picks a drive and sets the flags for its quirks.
 * ExecuteCommand addresses a request to that drive, waits for it, and leaves the reason for a
 * failure in LastError and LastSense. With no drive selected it sends nothing.
 */
#include "device/scsidevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "device/aspiloader.h"
#include "device/completionevent.h"
#include "device/scsitexts.h"

namespace pv {

std::atomic<bool> CloseImmediate{false};
std::atomic<uint16_t> CurrentDiscType{0};

namespace {

constexpr uint8_t NoDevice = 254;
// Floor for the wait: a caller asking for 2000 ms still gets 10000.
constexpr int32_t MinimumWaitMs = 10000;
constexpr size_t MaxDumpedDataBytes = 257;
const char* const InvalidDeviceText = "INVALID DEVICE ID / NOT A CD OR DVD DRIVE";

std::string Hex(unsigned Value, int Digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", Digits, Value);
  return text;
}

// A fixed-width text field up to its first zero byte.
std::string ZeroEnded(const char* Field, size_t Width) {
  return std::string(Field, strnlen(Field, Width));
}

std::string Trimmed(const std::string& Text) {
  const size_t first = Text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
}

// Failures of these commands are routine (probing, polling), so they get no failure line.
bool RoutineOpcode(uint8_t Opcode) {
  static constexpr uint8_t Routine[] = {0x00, 0x01, 0x12, 0x1B, 0x23, 0x35, 0x43,
                                        0x46, 0x51, 0x52, 0x5A, 0x5C, 0xB6, 0xBB};
  return std::find(std::begin(Routine), std::end(Routine), Opcode) != std::end(Routine);
}

}  // namespace

TSCSIDevice::TSCSIDevice()
    : Sleep([](int32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }),
      WaitCompletion([](TCompletionEvent& Event, int32_t Ms) { return Event.Wait(Ms); }) {
  if (ASPILoaded) {
    InquireHostAdapter(0);
    ScanDevices();
  }
}

TSCSIDevice::~TSCSIDevice() = default;

void TSCSIDevice::SetWriteSpeed(uint16_t Value) {
  SetCDSpeed(ReadSpeed, Value);
  FWriteSpeed = Value;
}

bool TSCSIDevice::InitializeASPI(bool PreferInternalLayer) {
  bool loaded = false;
  try {
    loaded = LoadASPI(PreferInternalLayer);
  } catch (...) {
    return false;
  }
  if (loaded) {
    InquireHostAdapter(0);
    ScanDevices();
  }
  return loaded;
}

bool TSCSIDevice::ASPIInitialized() const { return ASPILoaded; }

void TSCSIDevice::InquireHostAdapter(uint8_t Adapter) {
  HostAdapterInfo = THostAdapterInquiry{};
  HostAdapterInfo.Code = rcHostAdapterInquiry;
  HostAdapterInfo.HostAdapter = Adapter;
  if (ASPILoaded) SendRequestEntry(&HostAdapterInfo);
  // A failed inquiry gives 255, which becomes -1 as int8_t, so a scan visits no adapter; a
  // reported 0 is taken as 7.
  const uint8_t count = HostAdapterInfo.Status == rsComplete ? HostAdapterInfo.AdapterCount : 255;
  HostAdapterCount = int8_t(count == 0 ? 7 : count);
}

void TSCSIDevice::ScanDevices() {
  DeviceList.clear();
  // Probing goes through the address of the selected drive, so the scan borrows these fields and
  // puts them back at the end.
  const uint8_t keptAdapter = HostAdapter, keptTarget = Target, keptLun = Lun;
  PostDebugMessage(">>> " + ASPILayerName, 1);
  // Copied because InquireHostAdapter overwrites HostAdapterCount inside the loop.
  const int adapters = HostAdapterCount;
  for (int adapter = 0; adapter < adapters; ++adapter) {
    InquireHostAdapter(uint8_t(adapter));
    PostDebugMessage(">>> " + ZeroEnded(HostAdapterInfo.ManagerId, 16) + " (" +
                         Trimmed(ZeroEnded(HostAdapterInfo.AdapterId, 16)) + ")",
                     1);
    for (uint8_t target = 0; target < 8; ++target) {
      for (uint8_t lun = 0; lun < 8; ++lun) {
        HostAdapter = uint8_t(adapter);
        Target = target;
        Lun = lun;
        InquiryData.fill(0);
        if (!Inquiry() || (InquiryData[0] != 5 && InquiryData[0] != 4)) continue;
        const char letter = GetDriveLetter();
        // The entry can be passed to SelectDevice, which reads the digits at positions 0, 2 and 4.
        // The text at the end holds vendor, product and revision, bytes 8 to 35 of the INQUIRY
        // data.
        std::string entry = std::to_string(adapter) + ":" + std::to_string(target) + ":" +
                            std::to_string(lun) + "," + (letter ? std::string(1, letter) : "?") +
                            ": " + std::string(reinterpret_cast<const char*>(&InquiryData[8]), 28);
        if (InquiryData[0] == 4) entry += " (not supported)";
        DeviceList.push_back(entry);
      }
    }
  }
  HostAdapter = keptAdapter;
  Target = keptTarget;
  Lun = keptLun;
  LastError.clear();
}

// The system is asked first, letter by letter, and a match rests on port and target alone. The
// transport is asked only when no letter matches, and a zero character means unknown.
char TSCSIDevice::GetDriveLetter() {
  for (char letter = 'B'; letter <= 'Z'; ++letter) {
    const TDriveHandle handle = OpenDrive(letter);
    if (handle == InvalidDriveHandle) continue;
    TScsiAddress address;
    const bool known = QueryDriveAddress(handle, address);
    CloseDrive(handle);
    if (known && address.PortNumber == HostAdapter && address.TargetId == Target) return letter;
  }
  if (!ASPILoaded) return '\0';
  TDiskInfoBlock info{};
  info.Code = rcDiskInformation;
  info.HostAdapter = HostAdapter;
  info.Target = Target;
  info.Lun = Lun;
  SendRequestEntry(&info);
  return info.Status == rsComplete ? char('A' + info.DriveNumber) : '\0';
}

// Points the device at the address in ID before the drive is accepted, since RefreshIdentity has
// to send commands there. For "1:4:0,D:" that is adapter 1, target 4, LUN 0; the separators are
// not checked. A refused ID leaves no device selected, and an empty one does the same without a
// message.
void TSCSIDevice::SelectDevice(const std::string& ID) {
  const auto isDigit = [&](size_t i) { return ID[i] >= '0' && ID[i] <= '9'; };
  bool accepted = false;
  if (ID.size() >= 5 && isDigit(0) && isDigit(2) && isDigit(4)) {
    HostAdapter = uint8_t(ID[0] - '0');
    Target = uint8_t(ID[2] - '0');
    Lun = uint8_t(ID[4] - '0');
    DeviceID = ID;
    // A failed INQUIRY leaves the previous device's data behind: never accept on it.
    accepted = RefreshIdentity() && (InquiryData[0] == 5 || InquiryData[0] == 4);
  }
  if (accepted) {
    const std::string product(reinterpret_cast<const char*>(&InquiryData[16]), 16);
    const std::string trimmed = Trimmed(product);
    // RefreshIdentity has turned control bytes into blanks, so product names padded with zeros
    // match as well. Trimming takes off outer blanks only; the two inner blanks of the second name
    // count.
    LinkSizeQuirk = trimmed == "CRX175E" || trimmed == "CD-RW  CRX800E";
    CloseImmediate = trimmed != "CDRW321040X";
    DvdRwQuirk = product == "DVD-RW  DVR-103 " || product == "DVD-RW  DVR-104 ";
    if (OnDeviceChange) OnDeviceChange(this);
    return;
  }
  if (!ID.empty()) PostDebugMessage(InvalidDeviceText, 0);
  DeviceID.clear();
  DeviceDescription.clear();
  DeviceType = 0x7F;
  HostAdapter = Target = Lun = NoDevice;
}

// True means that the address could be read, not that SelectDevice accepted the drive; DeviceID is
// empty when it did not.
bool TSCSIDevice::SelectDriveLetter(char Letter) {
  const TDriveHandle handle = OpenDrive(Letter);
  if (handle == InvalidDriveHandle) return false;
  TScsiAddress address;
  const bool known = QueryDriveAddress(handle, address);
  CloseDrive(handle);
  if (!known) return false;
  SelectDevice(std::to_string(address.PortNumber) + ":" + std::to_string(address.TargetId) + ":" +
               std::to_string(address.Lun) + " " + Letter + ":");
  return true;
}

void TSCSIDevice::RefreshDeviceInfo() { RefreshIdentity(); }

bool TSCSIDevice::RefreshIdentity() {
  GetCapabilities();
  if (!Inquiry()) {
    DeviceDescription = LastError;
    return false;
  }
  DeviceType = InquiryData[0];
  for (size_t i = 8; i <= 55; ++i)
    if (InquiryData[i] < 0x20) InquiryData[i] = ' ';
  const auto field = [&](size_t from, size_t width) {
    return std::string(reinterpret_cast<const char*>(&InquiryData[from]), width);
  };
  DeviceDescription = field(8, 8) + " " + field(16, 16) + " " + field(32, 4);
  return true;
}

// Returns 1 for whatever was sent, failed commands included, so callers must look at the block's
// status. rsNothingSent means that no transport is loaded or no device is selected.
uint8_t TSCSIDevice::ExecuteCommand(TCommandRequest& Request, int32_t TimeoutMs) {
  LastError.clear();
  Busy = false;
  LastSense.fill(0);
  if (!ASPILoaded || HostAdapter == NoDevice) return rsNothingSent;

  TCommandBlock& block = Request.Block;
  Request.TransportError.clear();
  std::unique_ptr<TCompletionEvent> event;
  // Without this flag nothing is waited for, so a request still pending after its send is aborted
  // at once.
  if (block.Flags & rfEventNotify) {
    event = std::make_unique<TCompletionEvent>();
    event->Reset();
    block.EventHandle = event->Handle();
  } else {
    block.EventHandle = 0;
  }
  Request.Event = event.get();
  if constexpr (sizeof(void*) == sizeof(uint32_t))
    block.DataAddress = uint32_t(reinterpret_cast<uintptr_t>(Request.Data));
  block.Code = rcExecute;
  block.HostAdapter = HostAdapter;
  block.Target = Target;
  block.Lun = Lun;
  block.SenseLength = 32;
  // The LUN goes into the top three bits of byte 1, as older SCSI devices expect: LUN 2 with byte
  // 08h gives 48h.
  block.CDB[1] = uint8_t(((Lun & 7) << 5) | (block.CDB[1] & 0x1F));

  const int32_t waitLimit = std::max(TimeoutMs, MinimumWaitMs);
  bool attentionRetried = false;
  for (;;) {
    SendRequestEntry(&Request);
    if (event && block.Status == rsPending) WaitCompletion(*event, waitLimit);
    // A new disc or a reset is told once, to whichever command comes first: that command
    // was not carried out and is sent again.
    if (attentionRetried || block.Status != rsError || block.TargetStatus != tsCheckCondition ||
        (block.Sense[2] & 0x0F) != 0x06)
      break;
    attentionRetried = true;
    // The first answer is wiped, or its sense could be taken for the second one's and a signalled
    // event would end the next wait at once. A second unit attention is reported as a failure.
    block.Status = rsPending;
    block.TargetStatus = tsGood;
    std::fill(std::begin(block.Sense), std::end(block.Sense), 0);
    if (event) event->Reset();
  }

  // This comes before the timeout branch, which changes the status to rsError: a timed-out command
  // gets no text in LastError and no failure line, and is known by hsCommandTimeout.
  if (block.Status != rsPending && block.Status != rsComplete) {
    DescribeFailure(Request);
    // Not ready because a long write is in progress: LastError describes it, but no line is
    // posted.
    const bool longWrite = block.Sense[12] == 0x04 && block.Sense[13] == 0x08;
    if (!RoutineOpcode(block.CDB[0]) && !longWrite) PostDebugMessage(FailureLine(Request), 0);
  }
  if (block.Status == rsPending) {
    // Abort before the event goes away: a late completion must not signal a closed event.
    AbortCommand(Request);
    block.Status = rsError;
    block.HostStatus = hsCommandTimeout;
  }
  // The event is destroyed on return, so the request must not keep its address.
  Request.Event = nullptr;
  return 1;
}

void TSCSIDevice::AbortCommand(const TCommandRequest& Request) {
  if (!ASPILoaded) return;
  TAbortRequest abort;
  abort.Block.Code = rcAbort;
  abort.Block.HostAdapter = HostAdapter;
  if constexpr (sizeof(void*) == sizeof(uint32_t))
    abort.Block.RequestAddress = uint32_t(reinterpret_cast<uintptr_t>(&Request));
  abort.Request = &Request;
  SendRequestEntry(&abort);
}

void TSCSIDevice::DescribeFailure(const TCommandRequest& Request) {
  const TCommandBlock& block = Request.Block;
  // The transport's own reason wins, then the sense key for a CHECK CONDITION, then the plain
  // status text.
  std::string text = StatusText(block.Status, block.HostStatus, block.TargetStatus, Busy);
  if (!Request.TransportError.empty())
    text = Request.TransportError;
  else if (text == "CHECK CONDITION")
    text = SenseKeyText(block.Sense);
  LastError = text;
  std::copy(std::begin(block.Sense), std::end(block.Sense), LastSense.begin());
  // Byte 7 is the length of the additional sense data; at zero, bytes 12 and 13 are not reported.
  // A code without a text is shown in decimal, such as 58,0 for 3Ah/00h.
  if (block.Sense[7] != 0) {
    std::string additional = AdditionalSenseText(block.Sense[12], block.Sense[13]);
    if (additional.empty())
      additional = std::to_string(block.Sense[12]) + "," + std::to_string(block.Sense[13]);
    LastError += " (" + additional + ")";
  }
}

// Needs DescribeFailure to have run, because the line ends with LastError. Data is dumped only up
// to 257 bytes, however long the transfer was.
std::string TSCSIDevice::FailureLine(const TCommandRequest& Request) const {
  const TCommandBlock& b = Request.Block;
  std::string line;
  const auto add = [&line](std::initializer_list<std::string> pieces) {
    for (const std::string& piece : pieces) line += piece;
  };
  add({"<<< ", CommandNames()[b.CDB[0]], " "});
  add({"(", Hex(b.CDB[0], 2), ") {", Hex(b.Flags, 2), "|", Hex(b.CDBLength, 2), "} - "});
  add({std::to_string(b.HostAdapter), ":", Hex(b.Target, 1), ":", std::to_string(b.Lun), " <", Hex(b.Status, 2),
       ">", " [", Hex(b.DataLength, 4), "]", " "});
  for (int i = 1; i < 16; ++i) add({Hex(b.CDB[i], 2), " "});
  add({" ", "| "});
  if (Request.Data) {
    const size_t shown = std::min<size_t>(b.DataLength, MaxDumpedDataBytes);
    for (size_t i = 0; i < shown; ++i) add({Hex(Request.Data[i], 2), " "});
  }
  add({"= ", Hex(b.HostStatus, 2), " ", Hex(b.TargetStatus, 2), " ", Hex(b.Sense[0], 2), " ", Hex(b.Sense[2], 2), " ",
       "ASC:", Hex(b.Sense[12], 2), ",ASQ:", Hex(b.Sense[13], 2), " ", LastError});
  return line;
}

void TSCSIDevice::PostDebugMessage(const std::string& Text, uint8_t mType) {
  if (DebugWindow) DebugWindow->AddLine(Text);
  if (OnDebugMessage) OnDebugMessage(this, Text, mType);
}

} // namespace pv
