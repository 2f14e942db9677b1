// The MMC commands of TSCSIDevice and the procedures built on them.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/scsidevice.h"
#include "device/scsitexts.h"

namespace pv {

namespace {

constexpr uint8_t NoData = rfEventNotify;
constexpr uint8_t DataIn = rfEventNotify | rfDataIn;
constexpr uint8_t DataOut = rfEventNotify | rfDataOut;

// "KEY (ADDITIONAL SENSE)" of fixed-format sense data.
std::string SenseLine(const uint8_t* Sense) {
  return SenseKeyText(Sense) + " (" + AdditionalSenseText(Sense[12], Sense[13]) + ")";
}

// Fills in what the commands share; callers add the remaining CDB bytes. The transfer length goes
// in twice: DataLength tells the transport, the CDB's own length field tells the drive.
TCommandRequest NewRequest(uint8_t CDBLength, uint8_t Opcode, uint8_t Flags, uint8_t* Data = nullptr,
                           uint32_t Length = 0) {
  TCommandRequest request;
  request.Block.CDBLength = CDBLength;
  request.Block.CDB[0] = Opcode;
  request.Block.Flags = Flags;
  request.Block.SenseLength = 32;
  request.Block.DataLength = Length;
  request.Data = Data;
  return request;
}

}  // namespace

// Judges by the block's final status, so a request still pending counts as failed here; Write10
// decides otherwise.
bool TSCSIDevice::Run(TCommandRequest& Request, int32_t TimeoutMs) {
  ExecuteCommand(Request, TimeoutMs);
  return Request.Block.Status == rsComplete;
}

bool TSCSIDevice::TestUnitReady(int32_t TimeoutMs) {
  TCommandRequest request = NewRequest(6, 0x00, NoData);
  return Run(request, TimeoutMs);
}

void TSCSIDevice::RewindUnit() {
  TCommandRequest request = NewRequest(6, 0x01, NoData);
  Run(request, 10000);
}

bool TSCSIDevice::Inquiry() {
  TCommandRequest request = NewRequest(6, 0x12, DataIn, InquiryData.data(), 128);
  request.Block.CDB[4] = 128;
  return Run(request, 10000);
}

bool TSCSIDevice::RequestSense(uint8_t* Dest, uint8_t Length) {
  TCommandRequest request = NewRequest(6, 0x03, DataIn, Dest, Length);
  request.Block.CDB[4] = Length;
  return Run(request, 10000);
}

bool TSCSIDevice::PreventAllowRemoval(bool Allow) {
  TCommandRequest request = NewRequest(6, 0x1E, NoData);
  request.Block.CDB[4] = Allow ? 0 : 1;
  return Run(request, 10000);
}

bool TSCSIDevice::LoadEjectMedium(bool Eject) {
  TCommandRequest request = NewRequest(6, 0x1B, NoData);
  request.Block.CDB[4] = Eject ? 2 : 3;
  return Run(request, 20000);
}

bool TSCSIDevice::ModeSense10(uint8_t Page, uint8_t* Dest, uint16_t ClearSize, uint16_t Length,
                              bool DefaultValues) {
  // Dest needs room for ClearSize + 1 bytes and for Length: 255 clears 256. The reply arrives in
  // FModeBuffer and is copied only on success, so after a failure Dest holds zeros.
  std::memset(Dest, 0, size_t(ClearSize) + 1);
  std::fill_n(FModeBuffer.begin(), Length, 0);
  TCommandRequest request = NewRequest(10, 0x5A, DataIn, FModeBuffer.data(), Length);
  // The top two bits choose the kind of values: 10b the drive's defaults, 00b the current ones.
  // Page 2Ah with defaults gives AAh.
  request.Block.CDB[2] = uint8_t(Page | (DefaultValues ? 0x80 : 0));
  PutBE16(&request.Block.CDB[7], Length);
  if (!Run(request, 20000)) return false;
  std::memcpy(Dest, FModeBuffer.data(), Length);
  return true;
}

bool TSCSIDevice::ModeSelect10(const uint8_t* Data, uint16_t Length) {
  std::memcpy(FModeBuffer.data(), Data, Length);
  TCommandRequest request = NewRequest(10, 0x55, DataOut, FModeBuffer.data(), Length);
  request.Block.CDB[1] = 0x10;
  // Only the low byte of the length is sent, so Length must stay below 256; the write parameters
  // list has 60 bytes.
  request.Block.CDB[8] = uint8_t(Length);
  return Run(request, 10000);
}

bool TSCSIDevice::GetConfiguration(uint8_t RT, uint16_t StartFeature, uint16_t Length, uint8_t* Dest) {
  TCommandRequest request = NewRequest(10, 0x46, DataIn, Dest, Length);
  request.Block.CDB[1] = RT;
  request.Block.CDB[3] = uint8_t(StartFeature);
  request.Block.CDB[8] = uint8_t(Length);
  return Run(request, 10000);
}

bool TSCSIDevice::SetStreaming(const uint8_t* Data, uint16_t Length) {
  TCommandRequest request = NewRequest(12, 0xB6, DataOut, const_cast<uint8_t*>(Data), Length);
  PutBE16(&request.Block.CDB[9], Length);
  return Run(request, 10000);
}

bool TSCSIDevice::SendDVDStructure(uint8_t Format, const uint8_t* Data, uint16_t Length) {
  TCommandRequest request = NewRequest(12, 0xBF, DataOut, const_cast<uint8_t*>(Data), Length);
  request.Block.CDB[7] = Format;
  PutBE16(&request.Block.CDB[8], Length);
  return Run(request, 10000);
}

bool TSCSIDevice::SendOPCInformation() {
  TCommandRequest request = NewRequest(10, 0x54, NoData);
  request.Block.CDB[1] = 0x01;
  return Run(request, 150000);
}

bool TSCSIDevice::CloseTrackSession(bool CloseTrack, bool Immediate) {
  TCommandRequest request = NewRequest(10, 0x5B, NoData);
  request.Block.CDB[1] = Immediate ? 0x01 : 0x00;
  request.Block.CDB[2] = CloseTrack ? 1 : 2;
  return Run(request, 180000);
}

bool TSCSIDevice::ReserveTrack(uint32_t Blocks) {
  TCommandRequest request = NewRequest(10, 0x53, DataIn, FScratch.data(), 8);
  PutBE32(&request.Block.CDB[5], Blocks);
  return Run(request, 10000);
}

bool TSCSIDevice::ReadFormatCapacities(uint8_t* Dest, uint8_t Length) {
  TCommandRequest request = NewRequest(10, 0x23, DataIn, Dest, Length);
  request.Block.CDB[8] = Length;
  return Run(request, 10000);
}

bool TSCSIDevice::FormatUnit(const uint8_t* Descriptor, bool Immediate) {
  // A 4-byte header whose last byte gives the descriptor's length of 8, then the descriptor
  // itself. Bit 1 of byte 1 lets the drive answer before formatting ends, hence the one-minute
  // limit instead of an hour.
  uint8_t list[12] = {0, uint8_t(Immediate ? 0x02 : 0x00), 0, 8};
  std::memcpy(list + 4, Descriptor, 8);
  TCommandRequest request = NewRequest(6, 0x04, DataOut, list, sizeof list);
  request.Block.CDB[1] = 0x11;  // format data follows, list format 001b
  return Run(request, Immediate ? 60000 : 3600000);
}

bool TSCSIDevice::Blank(bool Full, bool Immediate) {
  TCommandRequest request = NewRequest(12, 0xA1, NoData);
  request.Block.CDB[1] = uint8_t((Immediate ? 0x10 : 0x00) | (Full ? 0x00 : 0x01));
  return Run(request, Immediate ? 60000 : 3600000);
}

bool TSCSIDevice::Write10(uint32_t LBA, uint16_t Blocks, uint8_t Flags, uint32_t Length, const uint8_t* Buffer) {
  TCommandRequest request = NewRequest(10, 0x2A, Flags, const_cast<uint8_t*>(Buffer), Length);
  PutBE32(&request.Block.CDB[2], LBA);
  PutBE16(&request.Block.CDB[7], Blocks);
  // A request still pending counts as accepted; one that could not be sent does not.
  if (ExecuteCommand(request, 120000) == rsNothingSent) return false;
  return request.Block.Status == rsComplete || request.Block.Status == rsPending;
}

bool TSCSIDevice::SynchronizeCache(int32_t TimeoutMs, bool Immediate) {
  TCommandRequest request = NewRequest(10, 0x35, NoData);
  request.Block.CDB[1] = Immediate ? 0x02 : 0x00;
  return Run(request, TimeoutMs);
}

bool TSCSIDevice::SetCDSpeed(uint16_t ReadX, uint16_t WriteX) {
  TCommandRequest request = NewRequest(12, 0xBB, NoData);
  PutBE16(&request.Block.CDB[2], SpeedFieldOfX(ReadX));
  PutBE16(&request.Block.CDB[4], SpeedFieldOfX(WriteX));
  return Run(request, 10000);
}

bool TSCSIDevice::ReadBufferCapacity(uint32_t& Total, uint32_t& Free) {
  std::fill_n(FScratch.begin(), 32, 0);
  TCommandRequest request = NewRequest(10, 0x5C, DataIn, FScratch.data(), 32);
  request.Block.CDB[8] = 32;
  if (!Run(request, 10000)) return false;
  Total = GetBE32(&FScratch[4]);
  Free = GetBE32(&FScratch[8]);
  DeviceBufferSize = Total;
  DeviceFreeBufferSize = Free;
  return true;
}

bool TSCSIDevice::ReadTrackInformation(uint8_t Track) {
  constexpr uint8_t ReplyLength = 38;
  uint8_t reply[ReplyLength] = {};
  // Cleared first so that a failed read cannot leave the values of another track.
  TrackInfo = TTrackInformation{};
  TCommandRequest request = NewRequest(10, 0x52, DataIn, reply, ReplyLength);
  request.Block.CDB[1] = 0x01;
  request.Block.CDB[5] = Track;
  request.Block.CDB[8] = ReplyLength;
  if (!Run(request, 60000)) return false;
  TrackInfo = ParseTrackInformation(reply, ReplyLength);
  return true;
}

bool TSCSIDevice::ReadDiscInformation(uint8_t* Dest, uint8_t Length) {
  DiscInformation.fill(0);
  TCommandRequest request = NewRequest(10, 0x51, DataIn, Dest, Length);
  request.Block.CDB[8] = Length;
  return Run(request, 10000);
}

bool TSCSIDevice::RefreshDiscInformation() {
  return ReadDiscInformation(DiscInformation.data(), uint8_t(DiscInformation.size()));
}

bool TSCSIDevice::ReadTOC(uint8_t Format, uint8_t* Dest, uint8_t Control, bool MSF, uint8_t Number,
                          uint16_t Length) {
  TCommandRequest request = NewRequest(10, 0x43, DataIn, Dest, Length);
  request.Block.CDB[1] = MSF ? 0x02 : 0x00;
  request.Block.CDB[2] = Format;
  request.Block.CDB[6] = Number;
  request.Block.CDB[8] = uint8_t(Length);
  request.Block.CDB[9] = Control;
  return Run(request, 10000);
}

// Reads page 2Ah twice, first the defaults, then the current values. Capabilities come from the
// defaults alone, the maximum speeds are the larger of both, and CapabilitiesPage ends up with the
// current values. A failed first read is tolerated; a failed second one returns false.
bool TSCSIDevice::GetCapabilities() {
  constexpr uint8_t Page = 0x2A;
  constexpr uint16_t ReplyLength = 128;
  uint8_t* const reply = FScratch.data();
  // Moves the page to the front of the reply, so that its fields have fixed offsets: 8 maximum
  // read speed, 12 buffer size, 18 maximum and 20 current write speed. The ranges overlap, hence
  // memmove.
  const auto takePage = [&](int offset) {
    std::memmove(reply, reply + offset, ReplyLength - offset);
    std::memcpy(CapabilitiesPage.data(), reply, CapabilitiesPage.size());
  };
  Capabilities = 0;
  DeviceMaxWriteSpeed = 0;
  DeviceMaxReadSpeed = 0;
  const uint8_t* page = CapabilitiesPage.data();

  FScratch.fill(0);
  int offset = 15;
  if (ModeSense10(Page, reply, 255, ReplyLength, true)) {
    const int found = LocateModePage(reply, ReplyLength, Page);
    // Without a match the page is taken right after the 8-byte mode header. The offset also serves
    // the second read if that one has no match.
    offset = found >= 0 ? found : 8;
    takePage(offset);
    Capabilities = CapabilityBits(page, CapabilitiesPage.size());
    if (HasVendorPage30() || DvdRwQuirk) Capabilities |= capUnderrunProtection;
    const bool dvdRam = page[3] & 0x20;
    const uint16_t maxWrite = GetBE16(page + 18), maxRead = GetBE16(page + 8);
    DeviceMaxWriteSpeed = maxWrite ? SpeedToX(maxWrite) : (dvdRam ? 1 : 0);
    DeviceMaxReadSpeed = maxRead ? SpeedToX(maxRead) : (dvdRam ? 1 : 0);
    DeviceBufferSize = GetBE16(page + 12);
  }

  FScratch.fill(0);
  if (!ModeSense10(Page, reply, 255, ReplyLength, false)) return false;
  const int found = LocateModePage(reply, ReplyLength, Page);
  takePage(found >= 0 ? found : offset);
  // DVD-RAM writers report no CD write speeds; count them as 1x.
  if (CapabilitiesPage[3] & 0x20) {
    // 177 / 176.46 rounds to 1. A higher maximum from the defaults survives the comparison below,
    // but GetCurrentWriteSpeed then reports 1 for such a drive.
    PutBE16(&CapabilitiesPage[18], 177);
    PutBE16(&CapabilitiesPage[20], 177);
  }
  DeviceMaxWriteSpeed = std::max(DeviceMaxWriteSpeed, SpeedToX(GetBE16(page + 18)));
  DeviceMaxReadSpeed = std::max(DeviceMaxReadSpeed, SpeedToX(GetBE16(page + 8)));
  return true;
}

bool TSCSIDevice::HasVendorPage30() {
  constexpr uint8_t Page = 0x30;
  uint8_t* const reply = FPageArea.data();
  std::fill_n(reply, 128, 0);
  return ModeSense10(Page, reply, 255, 128, false) && LocateModePage(reply, 128, Page) >= 0;
}

uint16_t TSCSIDevice::GetCurrentWriteSpeed() {
  if (!GetCapabilities()) return 0;
  return SpeedToX(GetBE16(&CapabilitiesPage[20]));
}

// Reads the drive's write parameters page, changes the fields that matter here and sends it back;
// the rest keeps the drive's values. It relies on Capabilities, so GetCapabilities has to run
// first. DVD-RAM is written without this page, so there is nothing to set.
bool TSCSIDevice::SetWriteParameters(bool TestWriteMode, bool Underrun, uint16_t DiscType) {
  constexpr uint8_t Page = 0x05;
  constexpr uint16_t ReplyLength = 512;
  if (DiscType == dtDVDRAM) return true;
  FScratch.fill(0);
  FPageArea.fill(0);
  if (!ModeSense10(Page, FScratch.data(), 511, ReplyLength, false)) return false;
  const int found = LocateModePage(FScratch.data(), ReplyLength, Page);
  const int offset = found >= 0 ? found : 8;
  std::memcpy(FPageArea.data(), FScratch.data() + offset, ReplyLength - offset);
  std::memcpy(WriteParametersPage.data(), FPageArea.data(), WriteParametersPage.size());

  uint8_t* const p = WriteParametersPage.data();
  // 50 bytes follow the 2-byte page header, 52 in all. With the 8-byte mode header below that
  // makes the 60 bytes of list, and p[1] + 10 = 60.
  p[1] = 0x32;
  p[2] = 0x01;  // track at once
  p[4] = 0x08;  // mode 1, 2048 bytes of user data
  p[3] = 0x04;  // data track, recorded uninterrupted
  if (LinkSizeQuirk) p[2] |= 0x20;
  if (!TestWriteMode && !FinalizeDisc) p[3] |= 0xC0;  // another session may follow
  if ((Capabilities & capUnderrunProtection) && Underrun)
    p[2] |= 0x40;
  else
    p[2] &= ~0x40;
  // Replaces bytes 2 and 3 whole, so FinalizeDisc and the link size bit have no effect on these
  // discs.
  if (IsDVDMinusType(DiscType)) {
    p[3] = 0x05;
    p[2] = Underrun ? 0x42 : 0x02;  // session at once
    p[4] = 0x08;
  } else if (DvdRwQuirk) {
    // Track at once with underrun protection on, whatever Underrun says; the top bits of byte 3
    // follow FinalizeDisc alone, even in a test write.
    p[2] = 0x41;
    p[3] = uint8_t((p[3] & 0x3F) | (FinalizeDisc ? 0x00 : 0xC0));
  }
  // The test bit has to come after the branches above: they assign byte 2 as a whole and would
  // wipe it.
  if ((Capabilities & capTestWrite) && TestWriteMode)
    p[2] |= 0x10;
  else
    p[2] &= ~0x10;
  std::fill(p + 5, p + 14, 0);

  uint8_t list[60] = {};
  std::memcpy(list + 8, p, 52);
  return ModeSelect10(list, p[1] + 10);
}

// Asks for the current profile first, which covers CDs and DVDs. If that gives no known type, the
// CD sources follow: the ATIP, then the erasable bit of the disc information. A drive that is
// ready but answered neither is taken to hold a CD-ROM.
TDiscType TSCSIDevice::GetDiscType() {
  constexpr uint16_t ConfigurationLength = 114;
  uint8_t configuration[ConfigurationLength] = {};
  if (GetConfiguration(2, 0, ConfigurationLength, configuration)) {
    TDiscType type = DiscTypeOfProfile(CurrentProfile(configuration, ConfigurationLength));
    // A disc still spinning up has no profile yet; once the drive is ready it has.
    const auto spinningUp = [&] { return !TestUnitReady(5000) && LastSense[12] == 0x04 && LastSense[13] == 0x01; };
    if (type == dtUndetermined && spinningUp() && WaitUnitReady(10000, 500) &&
        GetConfiguration(2, 0, ConfigurationLength, configuration))
      type = DiscTypeOfProfile(CurrentProfile(configuration, ConfigurationLength));
    if (type != dtUndetermined) return type;
  }
  TDiscType type = dtUndetermined;
  ATIPData.fill(0);
  if (ReadTOC(4, ATIPData.data(), 0, true, 0, uint16_t(ATIPData.size()))) {
    // Bit 7 is set in a real ATIP and bit 6 marks a rewritable disc: 80h gives CD-R, C0h CD-RW,
    // and 00h CD-ROM.
    const uint8_t discType = ATIPData[6];
    type = !(discType & 0x80) ? dtCDROM : (discType & 0x40) ? dtCDRW : dtCDR;
  }
  // The refresh stands first in the condition so that DiscInformation is filled even when the ATIP
  // has settled the type.
  if (RefreshDiscInformation() && type == dtUndetermined)
    type = (DiscInformation[2] & 0x10) ? dtCDRW : dtCDR;
  if (type == dtUndetermined && TestUnitReady(5000)) type = dtCDROM;
  return type;
}

uint8_t TSCSIDevice::GetLastSessionNumber() {
  uint8_t toc[4] = {};
  return ReadTOC(1, toc, 0, false, 0, sizeof toc) ? toc[3] : 0;
}

uint32_t TSCSIDevice::GetFreeBlocks() {
  // The free space a drive reports can depend on its write parameters, so they are set as for a
  // finalized disc and the member is restored. The drive is left with that page: before writing,
  // SetWriteParameters must run again with the real setting.
  const bool finalize = FinalizeDisc;
  FinalizeDisc = true;
  SetWriteParameters(false, UnderrunProtection, CurrentDiscType);
  FinalizeDisc = finalize;
  const uint8_t track = GetDiscType() < dtDVDROM ? 0xFF : 1;  // FFh: a CD's invisible track
  if (ReadTrackInformation(track)) return TrackInfo.FreeBlocks;
  // Second try with the track after the last session: one closed session on the disc asks for
  // track 2. A result of 0 can mean a full disc or no answer.
  if (ReadTrackInformation(uint8_t(GetLastSessionNumber() + 1))) return TrackInfo.FreeBlocks;
  return 0;
}

// One time budget serves all phases. It counts the intervals, not the time the commands take, so
// the call can last longer than TotalMs: 10000 and 500 allow 20 polls, and the 21st interval gives
// up.
bool TSCSIDevice::WaitUnitReady(int32_t TotalMs, int32_t IntervalMs) {
  uint8_t sense[40] = {};
  int32_t remaining = TotalMs;
  // Additional sense 04h means the unit is not ready. Another error, such as a missing disc, ends
  // these polls too, so leaving them does not prove that a disc is there.
  const auto notReady = [&] { return LastSense[12] == 0x04; };
  // Whoever gives up on the drive shows why: the last not-ready answer it gave.
  const auto timedOut = [&] {
    if (LastError.empty() && sense[2] != 0) LastError = SenseLine(sense);
    return false;
  };
  // Asks TEST UNIT READY until the drive is ready; false when the time runs out.
  const auto pollUnitReady = [&] {
    do {
      Sleep(IntervalMs);
      remaining -= IntervalMs;
      if (remaining < 0) return false;
      TestUnitReady(5000);
    } while (notReady());
    return true;
  };
  if (DvdRwQuirk && !pollUnitReady()) return timedOut();
  if (CurrentDiscType == dtDVDRAM) {
    // Rules out the early return below, so DVD-RAM has to go through the sense loop. No sense key
    // is set, so timedOut does not quote this marker.
    sense[12] = 0x04;
  } else {
    do {
      Sleep(IntervalMs);
      RefreshDiscInformation();
      remaining -= IntervalMs;
      if (remaining < 0) return timedOut();
    } while (notReady());
  }
  if (TestUnitReady(5000) && sense[12] == 0) return true;
  if (!pollUnitReady()) return timedOut();
  do {
    std::fill(std::begin(sense), std::end(sense), 0);
    RequestSense(sense, sizeof sense);
    remaining -= IntervalMs;
    if (remaining < 0) return timedOut();
    if (sense[0] == 0xF0) sense[12] = 0x04;
    if (sense[12] == 0x04) Sleep(IntervalMs);
  } while (sense[12] != 0);
  return true;
}

bool TSCSIDevice::EraseDisc(bool Full, const std::function<void(int Percent)>& Progress) {
  // A full blank of an 80-minute disc at 4x takes about 20 minutes, a quick one a minute.
  const int32_t limitMs = Full ? 3600000 : 600000;
  Erasing = true;
  bool done = Blank(Full, true);
  if (done) {
    uint8_t sense[18] = {};
    done = false;
    for (int32_t waited = 0; waited <= limitMs; waited += 1000) {
      std::fill(std::begin(sense), std::end(sense), 0);
      if (!RequestSense(sense, sizeof sense)) break;
      // Key 2 with 04h/07h or 04h/08h means that an operation or a long write is in progress.
      // Anything else ends the wait: key 0 is success, another key a failure.
      const bool working = (sense[2] & 0x0F) == 0x02 && sense[12] == 0x04 && (sense[13] == 0x07 || sense[13] == 0x08);
      if (!working) {
        done = (sense[2] & 0x0F) == 0;
        break;
      }
      // The progress field is valid only with bit 7 of byte 15 set. It counts in 65536ths: 8000h
      // is 32768 * 100 / 65536 = 50, and FFFFh gives 99, so 100 is never reported.
      if (Progress && (sense[15] & 0x80)) Progress(GetBE16(sense + 16) * 100 / 65536);
      Sleep(1000);
    }
    if (!done && LastError.empty()) LastError = sense[2] != 0 ? SenseLine(sense) : "NO ANSWER";
  }
  Erasing = false;
  if (OnEraseDone) OnEraseDone(this, !done);
  return done;
}

bool TSCSIDevice::CanTestWrite(TDiscType DiscType) const {
  const bool simulating = DiscType == dtCDR || DiscType == dtCDRW || DiscType == dtDDCDR || DiscType == dtDDCDRW ||
                          IsDVDMinusType(DiscType);
  return simulating && (Capabilities & capTestWrite);
}

bool TSCSIDevice::SendTimeStamp(const std::tm& When) {
  uint8_t stamp[22] = {};
  PutBE16(stamp, 0x0014);
  char text[32];
  // Clamping keeps each field at its width, so the text is exactly 14 digits: tm_mon 8 gives "09".
  // A wider value would push the later digits out of place. Only the digits are copied below, not
  // the terminating zero.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", std::clamp(When.tm_year + 1900, 0, 9999),
                std::clamp(When.tm_mon + 1, 0, 99), std::clamp(When.tm_mday, 0, 99),
                std::clamp(When.tm_hour, 0, 99), std::clamp(When.tm_min, 0, 99), std::clamp(When.tm_sec, 0, 99));
  std::memcpy(stamp + 8, text, 14);
  return SendDVDStructure(0x0F, stamp, sizeof stamp);
}

} // namespace pv
