/*
 * Plays the part of optical recorders at the level of SCSI/MMC commands, with TEmulatedDisc
 * objects as their media. TEmulatedPassThrough finds the drive by handle, and
 * TEmulatedDrive::Execute wraps the command in a TReply, deals with pending conditions and hands
 * the rest to Dispatch, whose handlers send data or record a failure that Execute turns into sense
 * bytes. The handlers share the disc, the write parameters page and the busy times, which are
 * compared with the clock whenever a command arrives. A host selects write parameters, writes at
 * the next writable address and then closes the track or session. CreateEmulatedPassThrough builds
 * the drives and their faults from a settings string.
 */
#include "emulator/emulateddrive.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "device/mmcreplies.h"

namespace pv {

namespace {

constexpr uint8_t StatusGood = 0x00;
constexpr uint8_t StatusCheckCondition = 0x02;
constexpr uint8_t StatusBusy = 0x08;

constexpr uint8_t KeyNotReady = 0x02, KeyMediumError = 0x03, KeyIllegalRequest = 0x05, KeyUnitAttention = 0x06;

constexpr uint16_t BufferKBytes = 2048;
// The length leaves out the page's two header bytes: 0x32 is 50, so the page takes 52 bytes, the
// 52 in ModeSense's buffer.
constexpr uint8_t WritePageLength = 0x32;

// Lead-in start and last possible lead-out start of the emulated CD blanks (ATIP).
constexpr uint8_t LeadInMSF[3] = {97, 26, 66};
// This agrees with the CD capacity in the media table: 79 * 4500 + 59 * 75 + 74 = 359999 frames,
// less the 150 of the pre-gap, is block 359849.
constexpr uint8_t LeadOutMSF[3] = {79, 59, 74};

// Fills four bytes: a zero, then minutes, seconds and frames at 75 frames a second. Block 0 lies
// 150 frames in and becomes 0:02:00; block 12402 gives 12552 frames, which is 2:47:27.
void PutMSF(uint8_t* p, uint32_t Lba) {
  const uint32_t frames = Lba + 150;
  p[0] = 0;
  p[1] = uint8_t(frames / 4500);
  p[2] = uint8_t(frames / 75 % 60);
  p[3] = uint8_t(frames % 75);
}

// How long the drive works: spinning a disc up, and a flush, close or blank begun with the
// Immed bit.
constexpr uint64_t SpinUpMs = 2000;
// These times are milliseconds at a time scale of 1. With a scale of 0.01 a full blank takes 4800
// ms.
constexpr uint64_t QuickBlankMs = 30000;
constexpr uint64_t FullBlankMs = 480000;
constexpr uint64_t FlushMs = 500;
constexpr uint64_t CloseTrackMs = 2000;
constexpr uint64_t CloseSessionMs = 15000;
// A DVD+RW format writes the lead-in first, then the rest of the disc at the writing speed.
constexpr uint64_t FormatLeadInMs = 3000;

// Accepts a number from 0 to 1000 that fills the whole variable; anything else, NaN included,
// falls back to 1. A scale of 0 makes timed work end at once.
double TimeScaleOfEnvironment() {
  const char* text = std::getenv("PICTORVALE_EMULATED_TIME_SCALE");
  if (!text) return 1.0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && *end == '\0' && value >= 0 && value <= 1000 ? value : 1.0;
}

// A monotonic clock, so a change of the system time neither prolongs nor cuts short a busy period.
uint64_t SteadyClock() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

bool ParseNumber(const std::string& Text, uint32_t Limit, uint32_t& Value) {
  // Nine digits at most stay below 2^32, so std::stoul cannot throw and the cast loses nothing.
  // Signs and blanks are refused as non-digits.
  if (Text.empty() || Text.size() > 9 || Text.find_first_not_of("0123456789") != std::string::npos) return false;
  Value = uint32_t(std::stoul(Text));
  // Value is already stored when the limit refuses it, so callers must look at the result first.
  return Value <= Limit;
}

void PutAddress(uint8_t* p, uint32_t Lba, bool MSF) {
  if (MSF)
    PutMSF(p, Lba);
  else
    PutBE32(p, Lba);
}

}  // namespace

// One command in progress and what it answers.
struct TEmulatedDrive::TReply {
  const uint8_t* CDB;
  uint8_t CDBLength;
  TDataDirection Direction;
  uint8_t* Data;
  uint32_t Length;
  uint8_t Status = StatusGood;
  TSense Sense;
  bool Busy = false;  // refused because the drive is still at work

  // Bytes beyond the end of a short command read as zero, so handlers can fetch fields without
  // checking the command's length.
  uint8_t Byte(size_t i) const { return i < CDBLength ? CDB[i] : 0; }
  uint16_t Word(size_t i) const { return uint16_t((Byte(i) << 8) | Byte(i + 1)); }
  uint32_t Long(size_t i) const { return (uint32_t(Word(i)) << 16) | Word(i + 2); }

  // This just records the failure; Execute builds the sense bytes from it after the handler
  // returns.
  void Fail(uint8_t Key, uint8_t ASC, uint8_t ASCQ) {
    Status = StatusCheckCondition;
    Sense = {Key, ASC, ASCQ};
  }
  // Data-in: as much of the reply as the allocation length and the buffer take.
  void Send(const uint8_t* Bytes, size_t Size, size_t Allocation) {
    if (Direction != TDataDirection::In || !Data) return;
    // A short allocation cuts the reply, while the length field inside it still gives the full
    // size. A host can therefore ask for the header first and repeat the command with enough room.
    std::memcpy(Data, Bytes, std::min({Size, Allocation, size_t(Length)}));
  }
  // Data-out: the parameter list, or nullptr when the buffer does not hold Size bytes.
  const uint8_t* Received(size_t Size) const {
    // The result points into the host's own buffer, so it must be used before the command returns.
    return Direction == TDataDirection::Out && Data && Size <= Length ? Data : nullptr;
  }
};

// Reads a comma-separated list such as "fail=write@100,slow=4x". Items are applied as they are
// read, so after a refusal Faults may hold the ones before the bad item.
bool ParseEmulatedFaults(const std::string& Items, TEmulatedFaults& Faults, std::string* Problem) {
  const auto refuse = [Problem](const std::string& Why) {
    if (Problem) *Problem = Why;
    return false;
  };
  size_t from = 0;
  // The bound includes the end of the string, so a trailing comma or an empty list yields an empty
  // item and is refused. After the last item from is one past the size and the loop ends.
  while (from <= Items.size()) {
    size_t to = Items.find(',', from);
    if (to == std::string::npos) to = Items.size();
    const std::string item = Items.substr(from, to - from);
    from = to + 1;
    uint32_t number = 0;
    if (item == "fail=calibration") {
      Faults.CalibrationFails = true;
    } else if (item == "fail=underrun") {
      Faults.Underrun = true;
    } else if (item == "fail=busy") {
      Faults.NeverReady = true;
    } else if (item == "fail=bgformat") {
      Faults.NoBackgroundFormat = true;
    } else if (item.rfind("fail=write@", 0) == 0 && ParseNumber(item.substr(11), 0xFFFFFFFEu, number)) {
      Faults.MediumErrorBlock = number;
    } else if (item.rfind("fail=eject@", 0) == 0 && item.back() == '%' &&
               ParseNumber(item.substr(11, item.size() - 12), 100, number)) {
      // The digits stand between the 11-character prefix and the percent sign: for
      // "fail=eject@50%", substr(11, 2) is "50".
      Faults.RemoveMediumPercent = uint8_t(number);
    } else if (item.rfind("slow=", 0) == 0 && item.size() > 6 && item.back() == 'x' &&
               ParseNumber(item.substr(5, item.size() - 6), 64, number) && number > 0) {
      // For "slow=4x" the number is substr(5, 1), "4". Zero is refused because 0 in this field
      // means no limit.
      Faults.WriteSpeedX = uint16_t(number);
    } else if (item.empty()) {
      return refuse("an empty fault item (a comma too many)");
    } else {
      return refuse("fault item \"" + item +
                    "\" not understood; the items are fail=write@N (a block number), fail=calibration, "
                    "fail=eject@N% (0 to 100), fail=underrun, fail=busy, fail=bgformat, slow=Nx (1 to 64)");
    }
  }
  return true;
}

TEmulatedDrive::TEmulatedDrive() : Clock(SteadyClock), TimeScale(TimeScaleOfEnvironment()) {
  // The page must be filled from the start, since MODE SENSE copies it and Write reads its flags
  // even when the host never sends MODE SELECT.
  WriteParametersPage(FWritePage, true);
}

TEmulatedDrive::TEmulatedDrive(TEmulatedMedia Media, const std::string& DiscFile)
    : Clock(SteadyClock), TimeScale(TimeScaleOfEnvironment()), FDisc(std::make_unique<TEmulatedDisc>(Media, DiscFile)) {
  WriteParametersPage(FWritePage, true);
}

// A drive stops a background format before it lets the disc go, so that others can read it.
void TEmulatedDrive::OpenTray() {
  // Bringing the format up to date first records one whose time has run out as Complete instead of
  // Stopped.
  AdvanceFormat();
  if (FDisc && FDisc->Format == TBackgroundFormat::Running) StopFormat();
  FTrayOpen = true;
}

void TEmulatedDrive::CloseTray() {
  // A tray that was closed already, or one without a disc, raises no attention and needs no
  // spin-up.
  if (FTrayOpen && FDisc) {
    FAttention = TSense{KeyUnitAttention, 0x28, 0x00};  // medium may have changed
    FSpinUpPending = true;
  }
  FTrayOpen = false;
  // Simulated writes exist in memory alone, and calibration holds for one loading of the disc, so
  // both start afresh.
  FTestBlocks = FTestReserved = 0;
  FCalibrated = false;
  FUnderrunBlock.reset();
}

// SenseLength is the room for sense data on entry and the number of bytes written on return; it
// stays 0 unless the status is CHECK CONDITION. The tests below run in order of precedence: forced
// BUSY, then a unit attention, then a counted or timed long write, and last the command itself.
uint8_t TEmulatedDrive::Execute(const uint8_t* CDB, uint8_t CDBLength, TDataDirection Direction, uint8_t* Data,
                                uint32_t Length, uint8_t* Sense, uint8_t& SenseLength) {
  TReply reply{CDB, CDBLength, Direction, Data, Length, StatusGood, {}, false};
  const uint8_t room = SenseLength;
  SenseLength = 0;
  // An empty command succeeds without effect, and the code below may rely on CDB[0].
  if (CDBLength == 0) return StatusGood;
  if (Faults.BusyCommands > 0) {
    --Faults.BusyCommands;
    // BUSY carries no sense data, and the command is not carried out.
    return StatusBusy;
  }
  if (FSpinUpPending) {
    FSpinUpPending = false;
    // Spin-up is timed from the first command after the tray closes, not from the closing itself.
    FReadyAt = Clock() + uint64_t(double(SpinUpMs) * TimeScale);
  }
  AdvanceFormat();
  // Identification, sense and configuration still answer while the drive is busy, and leave
  // a unit attention for the next command.
  const bool answersAnyway = CDB[0] == 0x12 || CDB[0] == 0x03 || CDB[0] == 0x46 || CDB[0] == 0x4A;
  if (FAttention && !answersAnyway) {
    reply.Fail(FAttention->Key, FAttention->ASC, FAttention->ASCQ);
    // The attention is reported once and takes the place of the command, so the host has to send
    // that command again.
    FAttention.reset();
  } else if (Faults.LongWriteCommands > 0 && !answersAnyway) {
    // This fault counts commands instead of time: with 3 set, the next three commands that cannot
    // answer anyway are refused as a long write in progress.
    --Faults.LongWriteCommands;
    reply.Fail(KeyNotReady, 0x04, 0x08);
  } else if (LongWriteRunning() && !answersAnyway) {
    reply.Fail(KeyNotReady, 0x04, FStuck ? 0x08 : FBusyASCQ);
    reply.Busy = true;
  } else {
    Dispatch(reply);
  }
  if (reply.Status == StatusCheckCondition) {
    // Fixed-format sense: byte 7 gives the bytes that follow it, 18 - 8 = 10.
    uint8_t fixed[18] = {0x70, 0, reply.Sense.Key, 0, 0, 0, 0, 10, 0, 0, 0, 0, reply.Sense.ASC, reply.Sense.ASCQ};
    if (reply.Busy) PutProgress(fixed);
    // A smaller host buffer gets the beginning of the sense data.
    SenseLength = std::min<uint8_t>(room, sizeof fixed);
    std::memcpy(Sense, fixed, SenseLength);
  }
  return reply.Status;
}

// A zero FBusyUntil means that no timed work was begun. A stuck drive stays busy however much time
// passes.
bool TEmulatedDrive::LongWriteRunning() const { return FStuck || (FBusyUntil != 0 && Clock() < FBusyUntil); }

void TEmulatedDrive::PutProgress(uint8_t* Sense) const {
  if (FStuck || !LongWriteRunning()) return;
  Sense[15] = 0x80;  // sense-key specific: progress indication
  // Progress is a fraction of 65536: 7500 ms into a quick blank of 30000 ms gives 16384. The lower
  // bound of 1 avoids a division by zero.
  PutBE16(Sense + 16, uint16_t((Clock() - FBusyStart) * 65536 / std::max<uint64_t>(1, FBusyUntil - FBusyStart)));
}

// No timer runs. Execute calls this before each command it processes, so a background format
// becomes Complete when the host next asks for something after its end.
void TEmulatedDrive::AdvanceFormat() {
  if (!FDisc || FDisc->Format != TBackgroundFormat::Running || Clock() < FFormatUntil) return;
  FDisc->Format = TBackgroundFormat::Complete;
  FDisc->Save();  // a failure shows with the next write, which saves again
}

// Callers must have made sure that a disc is present.
void TEmulatedDrive::StopFormat() {
  FDisc->Format = TBackgroundFormat::Stopped;
  FDisc->Save();
}

// Callers change the disc only after this returns true; false means that the work never finishes
// and the disc must stay as it was.
bool TEmulatedDrive::StartLongWrite(TReply& Reply, uint64_t Ms) {
  // The Immed bit is 0x02 in SYNCHRONIZE CACHE (0x35) and 0x01 in CLOSE TRACK/SESSION.
  const bool immediate = Reply.Byte(1) & (Reply.CDB[0] == 0x35 ? 0x02 : 0x01);
  if (Faults.NeverReady && !TestWriteOn()) {
    // With Immed the command itself still succeeds, and the host learns of the endless work from
    // later commands. Simulated writing is exempt.
    FStuck = true;
    if (!immediate) Reply.Fail(KeyNotReady, 0x04, 0x08);
    return false;
  }
  // Without Immed the command itself lasts as long as the work.
  if (immediate) {
    FBusyStart = Clock();
    // Closing a session takes 15000 ms, so at a time scale of 0.1 the drive reports busy for 1500
    // ms.
    FBusyUntil = FBusyStart + uint64_t(double(Ms) * TimeScale);
    FBusyASCQ = 0x08;
  }
  return true;
}

// Returns the first reason why the medium cannot be used, or nothing when it is ready. The tray is
// tested before the disc because an open tray may still hold one, and the spin-up before Readable
// because a disc cannot be judged while it starts.
std::optional<TEmulatedDrive::TSense> TEmulatedDrive::MediumCondition() const {
  if (FTrayOpen) return TSense{KeyNotReady, 0x3A, 0x02};
  if (!FDisc) return TSense{KeyNotReady, 0x3A, 0x01};
  if (BecomingReadyCommands > 0 || Clock() < FReadyAt) return TSense{KeyNotReady, 0x04, 0x01};
  if (!FDisc->Readable) return TSense{KeyMediumError, 0x30, 0x01};
  return std::nullopt;
}

// Handles commands that need no medium first, then refuses unknown opcodes, then checks the
// medium. The later handlers can therefore dereference FDisc without a test of their own.
void TEmulatedDrive::Dispatch(TReply& Reply) {
  const uint8_t opcode = Reply.CDB[0];
  // Commands that work without a medium.
  switch (opcode) {
    case 0x12: return Inquiry(Reply);
    case 0x03: return RequestSense(Reply);
    case 0x46: return GetConfiguration(Reply);
    case 0x5A: return ModeSense(Reply);
    case 0x55: return ModeSelect(Reply);
    case 0xBB: return SetCDSpeed(Reply);
    case 0x5C: return ReadBufferCapacity(Reply);
    case 0x1B: return StartStopUnit(Reply);
    case 0x1E:
      // The lock is consulted when the host asks for the tray to open; calling OpenTray directly
      // bypasses it.
      FPreventRemoval = Reply.Byte(4) & 0x01;
      return;
    case 0xB6:
      // The parameter list must be there in full, but its contents have no effect.
      if (!Reply.Received(Reply.Word(9))) Reply.Fail(KeyIllegalRequest, 0x1A, 0x00);
      return;
    case 0x4A:  // no events to tell
      // The temporary array lives until the end of the statement, by which time Send has copied
      // it.
      return Reply.Send(std::array<uint8_t, 4>{0, 2, 0x80, 0}.data(), 4, Reply.Word(7));
    default:
      break;
  }
  // Checking the opcode before the medium makes an unsupported command fail as invalid even with
  // the tray open. A new command that needs a medium must be added both here and in the switch
  // below.
  const bool known = opcode == 0x00 || opcode == 0x51 || opcode == 0x52 || opcode == 0x43 || opcode == 0x2A ||
                     opcode == 0x35 || opcode == 0x5B || opcode == 0x53 || opcode == 0x54 || opcode == 0xBF ||
                     opcode == 0x23 || opcode == 0x04 || opcode == 0xA1;
  if (!known) return Reply.Fail(KeyIllegalRequest, 0x20, 0x00);
  if (const auto condition = MediumCondition()) {
    // The count goes down only when it was the cause of the refusal, not an open tray or an absent
    // disc.
    if (BecomingReadyCommands > 0 && !FTrayOpen && FDisc) --BecomingReadyCommands;
    return Reply.Fail(condition->Key, condition->ASC, condition->ASCQ);
  }
  switch (opcode) {
    case 0x00: return;
    case 0x51: return ReadDiscInformation(Reply);
    case 0x52: return ReadTrackInformation(Reply);
    case 0x43: return ReadTOC(Reply);
    case 0x2A: return Write(Reply);
    case 0x35: {
      // A DVD-R written at once closes its session when the cache is flushed.
      const bool closes = FDisc->Media == TEmulatedMedia::DVDR && (FWritePage[2] & 0x0F) == 2 &&
                          FDisc->OpenBlocks > 0 && !TestWriteOn();
      // Written at once, a reserved track is closed only once it is full.
      if (closes && FDisc->Reserved && FDisc->OpenBlocks != FDisc->Reserved)
        return Reply.Fail(KeyIllegalRequest, 0x2C, 0x00);
      // An ordinary flush ends here after starting its 500 ms; the rest is for a DVD-R whose
      // session is being closed, and that runs only if the long write can finish.
      if (!StartLongWrite(Reply, closes ? CloseSessionMs : FlushMs) || !closes) return;
      // The top two bits of byte 3 say whether another session may follow: 0xC5 >> 6 is 3, which
      // leaves the disc appendable.
      FDisc->CloseSession((FWritePage[3] >> 6) == 3);
      if (!FDisc->Save()) Reply.Fail(KeyMediumError, 0x72, 0x00);
      return;
    }
    case 0x5B: return CloseTrackSession(Reply);
    case 0x53: return ReserveTrack(Reply);
    case 0x54:
      // The result can be dropped because a failed calibration has already been recorded in the
      // reply.
      Calibrate(Reply);
      return;
    case 0xBF: return SendDVDStructure(Reply);
    case 0x23: return ReadFormatCapacities(Reply);
    case 0x04: return FormatUnit(Reply);
    case 0xA1: return Blank(Reply);
  }
}

void TEmulatedDrive::Inquiry(TReply& Reply) {
  if (Reply.Byte(1) & 0x01) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);  // no vital product data
  // The fifth byte counts what follows it: 96 - 5 = 91.
  uint8_t data[96] = {0x05, 0x80, 0x00, 0x32, 91};
  // The fields are padded to fixed widths of 8, 16 and 4 characters, 28 in all, and the string's
  // terminator is not copied.
  std::memcpy(data + 8, "PICTORVLEMULATED WRITER 1.0 ", 28);  // vendor, product, revision
  Reply.Send(data, sizeof data, Reply.Word(3));
}

// The sense of a failed command went back with it; this reports the drive's state now.
void TEmulatedDrive::RequestSense(TReply& Reply) {
  // The condition travels as the reply's data and the command itself succeeds. With nothing to
  // report, this default sense goes out.
  TSense sense;
  if (FAttention) {
    sense = *FAttention;
    // Reporting the attention here uses it up, so the next command is not refused for it.
    FAttention.reset();
  } else if (Faults.LongWriteCommands > 0) {
    --Faults.LongWriteCommands;
    sense = {KeyNotReady, 0x04, 0x08};
  } else if (LongWriteRunning()) {
    sense = {KeyNotReady, 0x04, FStuck ? uint8_t(0x08) : FBusyASCQ};
  } else if (const auto condition = MediumCondition()) {
    sense = *condition;
  }
  uint8_t data[18] = {0x70, 0, sense.Key, 0, 0, 0, 0, 10, 0, 0, 0, 0, sense.ASC, sense.ASCQ};
  PutProgress(data);
  Reply.Send(data, sizeof data, Reply.Byte(4));
}

// Builds an 8-byte header and then the features the host asked for. Without a ready medium the
// current profile is 0 and the features tied to a medium are listed as not current.
void TEmulatedDrive::GetConfiguration(TReply& Reply) {
  static constexpr uint16_t Profiles[] = {0x0012, 0x0011, 0x001A, 0x0010, 0x000A, 0x0009, 0x0008};
  const bool mediumReady = !MediumCondition();
  const TEmulatedMedia media = FDisc ? FDisc->Media : TEmulatedMedia::CDR;
  const uint16_t current = mediumReady ? ProfileOf(media) : 0;
  const bool cd = mediumReady && IsCDMedia(media), dvd = mediumReady && !IsCDMedia(media);
  const bool randomWritable = mediumReady && IsRandomAccessMedia(media);
  const uint32_t lastBlock = mediumReady ? FDisc->Capacity() - 1 : 0;

  std::vector<uint8_t> data(8);
  PutBE16(&data[6], current);
  const uint8_t returnType = Reply.Byte(1) & 0x03;
  const uint16_t from = Reply.Word(2);
  // Features in code order: code, version, persistent, current, the feature's own bytes.
  const auto add = [&](uint16_t Code, uint8_t Version, bool Persistent, bool Current, std::vector<uint8_t> Bytes) {
    // Type 0 returns every feature from the starting code on, type 1 just the current ones among
    // them, type 2 the single feature with that code, and type 3 nothing. Starting at 0x0020 with
    // type 0 skips 0x001F and all before it.
    if (returnType == 3 || (returnType == 2 ? Code != from : Code < from) || (returnType == 1 && !Current)) return;
    // The third byte packs version, persistence and currency: version 1, not persistent but
    // current, gives (1 << 2) | 1 = 5.
    const uint8_t header[4] = {uint8_t(Code >> 8), uint8_t(Code),
                               uint8_t((Version << 2) | (Persistent ? 0x02 : 0) | (Current ? 0x01 : 0)),
                               uint8_t(Bytes.size())};
    data.insert(data.end(), header, header + 4);
    data.insert(data.end(), Bytes.begin(), Bytes.end());
  };
  std::vector<uint8_t> profiles;
  for (const uint16_t profile : Profiles)
    profiles.insert(profiles.end(), {uint8_t(profile >> 8), uint8_t(profile), uint8_t(profile == current ? 1 : 0), 0});
  const auto be32 = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  };
  std::vector<uint8_t> randomReadable = be32(2048);
  // The blocking factor is 16 blocks for a DVD and 1 otherwise.
  randomReadable.insert(randomReadable.end(), {0, uint8_t(dvd ? 16 : 1), 0, 0});
  std::vector<uint8_t> randomWrite = be32(lastBlock);
  const std::vector<uint8_t> blockSize = be32(2048);
  randomWrite.insert(randomWrite.end(), blockSize.begin(), blockSize.end());
  randomWrite.insert(randomWrite.end(), {0, 16, 0, 0});

  add(0x0000, 0, true, true, profiles);
  add(0x0001, 1, true, true, {0, 0, 0, 2, 0, 0, 0, 0});  // core: ATAPI
  add(0x0002, 1, true, true, {0, 0, 0, 0});             // morphing
  add(0x0003, 0, true, true, {0x29, 0, 0, 0});          // removable: tray, eject, lock
  add(0x0010, 0, false, mediumReady, randomReadable);
  add(0x001D, 0, false, cd, {});                            // multi-read
  add(0x001E, 1, false, cd, {0, 0, 0, 0});                  // CD read
  add(0x001F, 0, false, dvd, {});                           // DVD read
  add(0x0020, 1, false, randomWritable, randomWrite);
  add(0x0021, 1, false, mediumReady && !randomWritable, {0x01, 0x00, 0, 1, 7, 0, 0, 0});  // incremental, mode 1, link size 7
  add(0x0023, 0, false, mediumReady && (media == TEmulatedMedia::CDRW || randomWritable), {0, 0, 0, 0});
  add(0x0024, 0, false, mediumReady && media == TEmulatedMedia::DVDRAM, {0x80, 0, 0, 0});  // defect management
  add(0x002A, 0, false, mediumReady && media == TEmulatedMedia::DVDPlusRW, {0x01, 0, 0, 0});
  add(0x002D, 2, false, cd, {0x46, 0, 0, 0});                 // track at once: BUF, test write, CD-RW
  add(0x002E, 0, false, cd, {0x66, 0, 0x10, 0});              // session at once
  add(0x002F, 1, false, mediumReady && media == TEmulatedMedia::DVDR, {0x44, 0, 0, 0});  // DVD-R: BUF, test write
  add(0x0100, 0, true, true, {});   // power management
  add(0x0107, 3, false, mediumReady, {0x1F, 0, 0, 0});  // real-time streaming
  // The length leaves out its own four bytes, so a reply with no feature says 4. It can be filled
  // in only after the last feature is added.
  PutBE32(data.data(), uint32_t(data.size() - 4));
  Reply.Send(data.data(), data.size(), Reply.Word(7));
}

void TEmulatedDrive::ReadDiscInformation(TReply& Reply) {
  if ((Reply.Byte(1) & 0x07) != 0) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  const TEmulatedDisc& disc = *FDisc;
  uint8_t data[34] = {};
  // The length excludes its own two bytes: 34 - 2 = 32.
  PutBE16(data, 32);
  const bool erasable = disc.Media != TEmulatedMedia::CDR && disc.Media != TEmulatedMedia::DVDR;
  uint8_t status, lastSession;
  // Random-access media have no sessions to append, so they get the fixed status 3, neither blank,
  // appendable nor complete.
  if (IsRandomAccessMedia(disc.Media)) {
    status = 3;
    lastSession = 3;
  } else {
    status = disc.Blank() ? 0 : disc.Finalized ? 2 : 1;
    lastSession = disc.Finalized ? 3 : disc.SessionInProgress() ? 1 : 0;
  }
  // An appendable CD-RW with one closed session and nothing open gives 0x10 | 0 | 1 = 0x11.
  data[2] = uint8_t((erasable ? 0x10 : 0) | (lastSession << 2) | status);
  const uint16_t tracks = uint16_t(disc.Tracks.size());
  // An open disc counts the session that is still to come, even when nothing has been written into
  // it.
  const uint16_t sessions = uint16_t(disc.Sessions + (disc.Finalized ? 0 : 1));
  // Without a closed track in the last session its first track is the open one. Two tracks in one
  // closed session on an appendable disc give session 2 with first and last track 3.
  uint16_t firstInLast = uint16_t(tracks + 1);
  for (size_t i = 0; i < disc.Tracks.size(); ++i) {
    if (disc.Tracks[i].Session == sessions) {
      firstInLast = uint16_t(i + 1);
      break;
    }
  }
  const uint16_t lastInLast = disc.Finalized ? tracks : uint16_t(tracks + 1);
  data[3] = 1;
  data[4] = uint8_t(sessions);
  data[5] = uint8_t(firstInLast);
  data[6] = uint8_t(lastInLast);
  data[7] = 0x20;  // unrestricted use
  if (disc.Media == TEmulatedMedia::DVDPlusRW) data[7] |= uint8_t(disc.Format);  // background format status
  data[9] = uint8_t(sessions >> 8);
  data[10] = uint8_t(firstInLast >> 8);
  data[11] = uint8_t(lastInLast >> 8);
  // All ones mark both addresses as not applicable; the branches below overwrite the ones that
  // exist.
  std::memset(data + 16, 0xFF, 8);
  if (IsCDMedia(disc.Media) && !disc.Finalized) {
    // The next session's lead-in: on a blank disc where the ATIP puts it, else 4500 blocks of
    // lead-in and 150 of pre-gap before its first track.
    if (disc.Sessions == 0) {
      data[16] = 0;
      std::copy(std::begin(LeadInMSF), std::end(LeadInMSF), data + 17);
    } else {
      // With the next track at 12402 the lead-in starts at 7752, reported as 1:45:27.
      PutMSF(data + 16, disc.OpenStart - 4650);
    }
    data[20] = 0;
    std::copy(std::begin(LeadOutMSF), std::end(LeadOutMSF), data + 21);
  } else if (!IsCDMedia(disc.Media)) {
    // A closed or random-access disc has no next session, so its field keeps the all-ones value.
    if (!disc.Finalized && !IsRandomAccessMedia(disc.Media)) PutBE32(data + 16, disc.OpenStart);
    PutBE32(data + 20, disc.Capacity());
  }
  Reply.Send(data, sizeof data, Reply.Word(7));
}

// The address is a block number for type 0 and a track number for type 1; other types fall through
// to the refusal of track 0.
void TEmulatedDrive::ReadTrackInformation(TReply& Reply) {
  const TEmulatedDisc& disc = *FDisc;
  const uint8_t addressType = Reply.Byte(1) & 0x03;
  const uint32_t address = Reply.Long(2);
  uint8_t data[36] = {};
  PutBE16(data, 34);
  // Random-access media appear as one track covering the whole disc, and 0xFF addresses that same
  // track.
  if (IsRandomAccessMedia(disc.Media)) {
    if (!((addressType == 1 && (address == 1 || address == 0xFF)) ||
          (addressType == 0 && address < disc.Capacity())))
      return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
    data[2] = data[3] = 1;
    data[5] = 0x05;
    data[6] = 0x01 | 0x10;  // fixed packets, data mode 1
    data[7] = 0x01;
    PutBE32(data + 12, disc.RandomEnd);
    PutBE32(data + 16, disc.FreeBlocks());
    PutBE32(data + 20, 16);
    PutBE32(data + 24, disc.Capacity());
    return Reply.Send(data, sizeof data, Reply.Word(7));
  }
  // Tracks 1..n are closed; n + 1 is the open (invisible) track unless the disc is closed.
  const uint32_t closed = uint32_t(disc.Tracks.size());
  uint32_t track = 0;
  if (addressType == 1) {
    // On a CD 0xFF stands for the open track. On a DVD-R it is an ordinary track number.
    track = (address == 0xFF && IsCDMedia(disc.Media)) ? closed + 1 : address;
  } else if (addressType == 0) {
    // A block outside the closed tracks is taken to be in the open one. Run-out blocks count as
    // part of their closed track.
    track = closed + 1;
    for (uint32_t i = 0; i < closed; ++i)
      if (address >= disc.Tracks[i].Start && address - disc.Tracks[i].Start < disc.Length(disc.Tracks[i])) track = i + 1;
  }
  const bool openTrack = track == closed + 1 && !disc.Finalized;
  if (track == 0 || (track > closed && !openTrack)) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  data[2] = uint8_t(track);
  data[32] = uint8_t(track >> 8);
  data[5] = IsCDMedia(disc.Media) ? 0x04 : 0x05;
  if (openTrack) {
    // Simulated blocks count as written, so during a test write the host sees the next address
    // advance as in a real one.
    const uint32_t written = disc.OpenBlocks + FTestBlocks;
    // The smaller value is subtracted so that the unsigned result stops at 0.
    const uint32_t free = disc.FreeBlocks() - std::min(FTestBlocks, disc.FreeBlocks());
    data[3] = uint8_t(disc.Sessions + 1);
    data[6] = uint8_t((written == 0 ? 0x40 : 0x00) | 0x01);
    // Bit 0 says the next writable address is valid, bit 1 that the last recorded address is; the
    // latter holds once something was written.
    data[7] = uint8_t(0x01 | (written ? 0x02 : 0x00));
    PutBE32(data + 8, disc.OpenStart);
    PutBE32(data + 12, disc.OpenStart + written);
    PutBE32(data + 16, free);
    // Without a reservation the track could take all the space left: 1000 blocks written on a
    // blank CD-R leave 358847, which gives a size of 359847.
    PutBE32(data + 24, ReservedBlocks() ? ReservedBlocks() : written + free);
    if (written) PutBE32(data + 28, disc.OpenStart + written - 1);
  } else {
    const TEmulatedTrack& t = disc.Tracks[track - 1];
    data[3] = uint8_t(t.Session);
    data[6] = 0x01;
    data[7] = 0x02;
    PutBE32(data + 8, t.Start);
    PutBE32(data + 24, disc.Length(t));
    PutBE32(data + 28, t.Start + t.Blocks - 1);  // the last recorded block, before the run-out
  }
  Reply.Send(data, sizeof data, Reply.Word(7));
}

void TEmulatedDrive::ReadTOC(TReply& Reply) {
  const TEmulatedDisc& disc = *FDisc;
  const bool msf = Reply.Byte(1) & 0x02;
  uint8_t format = Reply.Byte(2) & 0x0F;
  if (format == 0) format = Reply.Byte(9) >> 6;  // the older place of the format
  std::vector<uint8_t> data(4);
  if (format == 4) {
    // Format 4 is the ATIP, which exists on CD blanks alone.
    if (!IsCDMedia(disc.Media)) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
    data.resize(28);
    PutBE16(data.data(), 26);
    data[6] = uint8_t(0x80 | (disc.Media == TEmulatedMedia::CDRW ? 0x40 : 0x00));
    std::copy(std::begin(LeadInMSF), std::end(LeadInMSF), data.begin() + 8);
    std::copy(std::begin(LeadOutMSF), std::end(LeadOutMSF), data.begin() + 12);
    return Reply.Send(data.data(), data.size(), Reply.Word(7));
  }
  // Closed sessions only; a blank disc has no table of contents.
  std::vector<TEmulatedTrack> tracks;
  // Tracks of a session still open stay out, as a real table of contents is written when the
  // session closes.
  for (const TEmulatedTrack& t : disc.Tracks)
    if (t.Session <= disc.Sessions) tracks.push_back(t);
  // Random-access media keep no track list, so one track from block 0 to the end of the highest
  // write stands in for it.
  if (IsRandomAccessMedia(disc.Media) && disc.RandomEnd > 0) tracks.push_back({0, disc.RandomEnd, 1});
  if (tracks.empty()) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  const auto descriptor = [&](uint8_t number, uint32_t lba) {
    const uint8_t entry[8] = {0, 0x14, number, 0};
    data.insert(data.end(), entry, entry + 8);
    // The address goes into the last four bytes of the new entry, found after the insert because
    // inserting may move the buffer.
    PutAddress(&data[data.size() - 4], lba, msf);
  };
  if (format == 0) {
    const uint8_t from = Reply.Byte(6);
    for (size_t i = 0; i < tracks.size(); ++i)
      if (i + 1 >= from) descriptor(uint8_t(i + 1), tracks[i].Start);
    // The lead-out follows the last track with its run-out, and is listed whatever starting track
    // was asked for. One 1000-block CD track at 0 puts it at 1002.
    descriptor(0xAA, tracks.back().Start + disc.Length(tracks.back()));
    data[2] = 1;
    data[3] = uint8_t(tracks.size());
  } else if (format == 1) {
    // The number comes from the last track in the list, so the search below is bound to find a
    // match.
    const uint16_t last = tracks.back().Session;
    size_t first = 0;
    while (tracks[first].Session != last) ++first;
    descriptor(uint8_t(first + 1), tracks[first].Start);
    data[2] = 1;
    data[3] = uint8_t(last);
  } else {
    return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  }
  // One track and the lead-out make 4 + 8 + 8 = 20 bytes, and the length field says 18.
  PutBE16(data.data(), uint16_t(data.size() - 2));
  Reply.Send(data.data(), data.size(), Reply.Word(7));
}

// Writes 30 bytes, the 0x1C of the length byte plus the two header bytes, and returns that size
// for ModeSense to advance by.
size_t TEmulatedDrive::CapabilitiesPage(uint8_t* p, bool Defaults) const {
  std::memset(p, 0, 30);
  p[0] = 0x2A;
  p[1] = 0x1C;
  // The drive is the writer its medium needs: a CD-RW writer for CDs, a DVD-R writer for
  // DVD-R and DVD+RW, a DVD-RAM writer for DVD-RAM; speeds are the medium's.
  const TEmulatedMedia media = FDisc ? FDisc->Media : TEmulatedMedia::CDR;
  if (IsCDMedia(media)) {
    p[2] = 0x07;  // reads CD-R, CD-RW, method 2
    p[3] = 0x07;  // writes CD-R, CD-RW; test write
  } else if (media == TEmulatedMedia::DVDRAM) {
    p[2] = 0x3F;  // ... and DVD-ROM, DVD-R, DVD-RAM
    p[3] = 0x37;  // ... and DVD-R, DVD-RAM
  } else {
    p[2] = 0x1F;
    p[3] = 0x17;
  }
  p[4] = 0xC0;  // buffer underrun protection, multi-session
  p[6] = 0x29;  // tray, eject, lock
  const uint16_t maxWrite = MaxWriteSpeed();
  PutBE16(p + 8, MaxReadSpeedOf(media));
  PutBE16(p + 12, BufferKBytes);
  PutBE16(p + 14, MaxReadSpeedOf(media));
  PutBE16(p + 18, maxWrite);
  // A requested speed is reported no higher than the medium allows: 8467 asked for on a CD-R
  // becomes 7056.
  PutBE16(p + 20, Defaults || FWriteSpeed == 0 ? maxWrite : std::min(FWriteSpeed, maxWrite));
  return 30;
}

uint16_t TEmulatedDrive::MaxWriteSpeed() const {
  const TEmulatedMedia media = FDisc ? FDisc->Media : TEmulatedMedia::CDR;
  const uint16_t fastest = MaxWriteSpeedOf(media);
  if (Faults.WriteSpeedX == 0) return fastest;
  // The product is taken in 32 bits, since 64 * 1385 = 88640 would not fit in 16. With slow=4x a
  // CD-R writes at 4 * 176 = 704 kB/s.
  return uint16_t(std::min<uint32_t>(fastest, uint32_t(Faults.WriteSpeedX) * BaseSpeedOf(media)));
}

// The constructors pass FWritePage itself as the target. That works for the defaults, which are
// written from constants; a copy of the current page needs a separate target.
size_t TEmulatedDrive::WriteParametersPage(uint8_t* p, bool Defaults) const {
  if (!Defaults) {
    std::memcpy(p, FWritePage, sizeof FWritePage);
    return sizeof FWritePage;
  }
  std::memset(p, 0, sizeof FWritePage);
  p[0] = 0x05;
  p[1] = WritePageLength;
  p[2] = 0x01;  // track at once
  p[3] = 0x04;
  p[4] = 0x08;
  PutBE16(p + 14, 150);  // audio pause length
  return sizeof FWritePage;
}

// Control 0 asks for current values, 1 for a mask of what may change, 2 for defaults; 3, saved
// values, is refused because the drive stores none.
void TEmulatedDrive::ModeSense(TReply& Reply) {
  const uint8_t page = Reply.Byte(2) & 0x3F;
  const uint8_t control = Reply.Byte(2) >> 6;
  if (control == 3) return Reply.Fail(KeyIllegalRequest, 0x39, 0x00);
  uint8_t data[8 + 52 + 30] = {};
  size_t size = 8;
  const auto add = [&](bool write) {
    uint8_t* p = data + size;
    const size_t length = write ? WriteParametersPage(p, control == 2) : CapabilitiesPage(p, control == 2);
    // The two header bytes stay as they are, so the host can still tell the page from its mask.
    if (control == 1) std::memset(p + 2, write ? 0xFF : 0x00, length - 2);  // what MODE SELECT may change
    size += length;
  };
  if (page == 0x05 || page == 0x3F) add(true);
  if (page == 0x2A || page == 0x3F) add(false);
  // No page was added, so the requested page is one the drive does not have.
  if (size == 8) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  PutBE16(data, uint16_t(size - 2));
  Reply.Send(data, size, Reply.Word(7));
}

// Checks the whole list before it touches FWritePage, so a refused request leaves the former
// parameters in force.
void TEmulatedDrive::ModeSelect(TReply& Reply) {
  if (!(Reply.Byte(1) & 0x10)) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  const uint16_t listLength = Reply.Word(7);
  const uint8_t* list = Reply.Received(listLength);
  if (!list || listLength < 8) return Reply.Fail(KeyIllegalRequest, 0x1A, 0x00);
  // The page follows the 8-byte header and any block descriptors, whose length is in bytes 6 and
  // 7.
  const size_t at = 8 + size_t(GetBE16(list + 6));
  // The first comparison has to come first: it proves that the length byte read by the second one
  // lies inside the list.
  if (at + 2 > listLength || at + 2 + list[at + 1] > listLength) return Reply.Fail(KeyIllegalRequest, 0x1A, 0x00);
  const uint8_t* p = list + at;
  if ((p[0] & 0x3F) != 0x05 || p[1] != WritePageLength) return Reply.Fail(KeyIllegalRequest, 0x26, 0x00);

  const uint8_t writeType = p[2] & 0x0F;
  const bool testWrite = p[2] & 0x10;
  const uint8_t trackMode = p[3] & 0x0F;
  const uint8_t multiSession = p[3] >> 6;
  const uint8_t blockType = p[4] & 0x0F;
  bool valid = blockType == 8 && multiSession != 2 && (trackMode == 4 || trackMode == 5);
  // The write types allowed depend on the medium: track at once for CDs, incremental or disc at
  // once for DVD-R. With no disc just the general checks above apply.
  if (FDisc) {
    switch (FDisc->Media) {
      case TEmulatedMedia::CDR:
      case TEmulatedMedia::CDRW:
        valid = valid && writeType == 1;
        break;
      case TEmulatedMedia::DVDR:
        valid = valid && (writeType == 0 || writeType == 2);
        break;
      case TEmulatedMedia::DVDPlusRW:
      case TEmulatedMedia::DVDRAM:
        valid = valid && !testWrite;  // no simulation on rewritable DVD
        break;
    }
  }
  if (!valid) return Reply.Fail(KeyIllegalRequest, 0x26, 0x02);
  std::memcpy(FWritePage, p, sizeof FWritePage);
  // The top two bits of the first byte are not part of the page code, so they are dropped before
  // the page can be read back.
  FWritePage[0] &= 0x3F;
}

void TEmulatedDrive::SetCDSpeed(TReply& Reply) {
  const uint16_t write = Reply.Word(4);
  // 0xFFFF asks for the fastest speed, which is held as 0 so that it follows whatever disc is
  // loaded.
  FWriteSpeed = write == 0xFFFF ? 0 : write;
}

void TEmulatedDrive::ReadBufferCapacity(TReply& Reply) {
  uint8_t data[12] = {};
  PutBE16(data, 10);
  PutBE32(data + 4, BufferKBytes * 1024u);
  PutBE32(data + 8, BufferKBytes * 1024u);  // writes reach the disc at once
  Reply.Send(data, sizeof data, Reply.Word(7));
}

// Refuses a bad address or length before anything changes, then calibrates, waits if the drive is
// slowed, and records. An injected fault shortens the recorded part, and the disc state is saved
// before the error is returned.
void TEmulatedDrive::Write(TReply& Reply) {
  TEmulatedDisc& disc = *FDisc;
  const uint32_t lba = Reply.Long(2);
  uint32_t blocks = Reply.Word(7);
  // A write of zero blocks is valid and does nothing.
  if (blocks == 0) return;
  const uint8_t* data = Reply.Received(size_t(blocks) * TEmulatedDisc::BlockSize);
  if (!data) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  if (disc.Finalized) return Reply.Fail(KeyIllegalRequest, 0x21, 0x02);
  if (IsRandomAccessMedia(disc.Media)) {
    if (!disc.Formatted()) return Reply.Fail(KeyNotReady, 0x30, 0x10);
    // Testing lba first keeps the subtraction from wrapping.
    if (lba >= disc.Capacity() || blocks > disc.Capacity() - lba) return Reply.Fail(KeyIllegalRequest, 0x21, 0x00);
  } else {
    // Sequential media take data at exactly one address. Simulated blocks move it on, although the
    // disc's own counters stay put.
    if (lba != disc.NextWritable() + FTestBlocks) return Reply.Fail(KeyIllegalRequest, 0x21, 0x02);
    if (uint64_t(FTestBlocks) + blocks > disc.FreeBlocks()) return Reply.Fail(KeyIllegalRequest, 0x21, 0x00);
    if (ReservedBlocks() && uint64_t(disc.OpenBlocks) + FTestBlocks + blocks > ReservedBlocks())
      return Reply.Fail(KeyIllegalRequest, 0x21, 0x00);
  }
  // The first write calibrates if the host has not asked for it, so a calibration fault shows here
  // too.
  if (!Calibrate(Reply)) return;
  Pace(blocks);
  if (TestWriteOn() && !IsRandomAccessMedia(disc.Media)) {
    FTestBlocks += blocks;  // simulated: nothing is recorded
    return;
  }
  // This must come before the fault tests, as it may place a fault inside this very write.
  NoteImageSize(lba, data, blocks);
  // A fault inside the range still lets the blocks before it reach the disc.
  const auto faultIn = [&](const std::optional<uint32_t>& block) {
    return block && *block >= lba && *block - lba < blocks;
  };
  const bool removal = faultIn(Faults.RemoveMediumBlock);
  const bool mediumError = faultIn(Faults.MediumErrorBlock);
  // Buffer-underrun protection pauses the laser and carries on where it stopped. DVD-RAM and
  // DVD+RW are written block by block (defect management, lossless linking): a late host only
  // keeps the drive waiting.
  const bool underrun = faultIn(FUnderrunBlock) && !(FWritePage[2] & 0x40) && !IsRandomAccessMedia(disc.Media);
  // With lba 100, 32 blocks and a fault at 110, 10 blocks are recorded, 100 to 109. Removal takes
  // precedence when several faults fall into one write.
  if (removal) blocks = *Faults.RemoveMediumBlock - lba;
  else if (mediumError) blocks = *Faults.MediumErrorBlock - lba;
  else if (underrun) blocks = *FUnderrunBlock - lba;
  // The disc file or its state file failing is this drive's write error.
  if ((blocks > 0 && !disc.WriteBlocks(lba, data, blocks)) || !disc.Save())
    return Reply.Fail(KeyMediumError, 0x0C, 0x00);
  if (removal) {
    // Removal happens once; a medium error block stays set, so each later write covering it fails
    // again.
    Faults.RemoveMediumBlock.reset();
    FTrayOpen = true;
    return Reply.Fail(KeyNotReady, 0x3A, 0x00);
  }
  if (mediumError) return Reply.Fail(KeyMediumError, 0x0C, 0x00);
  if (underrun) {
    FUnderrunBlock.reset();
    Reply.Fail(KeyMediumError, 0x0C, 0x09);  // loss of streaming
  }
}

// Success is remembered until CloseTray clears it. A failure is not, so the fault is reported at
// each attempt.
bool TEmulatedDrive::Calibrate(TReply& Reply) {
  if (FCalibrated) return true;
  if (Faults.CalibrationFails) {
    Reply.Fail(KeyMediumError, 0x73, 0x03);
    return false;
  }
  FCalibrated = true;
  return true;
}

// The faults given as a share of the image are placed once its size is known.
void TEmulatedDrive::NoteImageSize(uint32_t Lba, const uint8_t* Data, uint32_t Blocks) {
  // There is nothing to place, or it has been placed already.
  if (!Faults.RemoveMediumPercent && !Faults.Underrun) return;
  const uint32_t start = IsRandomAccessMedia(FDisc->Media) ? 0 : FDisc->OpenStart;
  // An ISO 9660 image has its primary volume descriptor in sector 16, and the size can be learned
  // only from the write that carries it.
  const uint32_t descriptor = start + 16;
  if (descriptor < Lba || descriptor - Lba >= Blocks) return;
  const uint8_t* d = Data + size_t(descriptor - Lba) * TEmulatedDisc::BlockSize;
  if (d[0] != 1 || std::memcmp(d + 1, "CD001", 5) != 0) return;
  // The volume size is stored with its lowest byte first, unlike the big-endian fields of the
  // commands.
  const uint32_t volumeEnd = uint32_t(d[80]) | (uint32_t(d[81]) << 8) | (uint32_t(d[82]) << 16) | (uint32_t(d[83]) << 24);
  if (volumeEnd <= start) return;
  const auto at = [&](uint32_t Percent) {
    // For a volume from 0 to 1000, 50 percent is block 500. A result before this write is raised
    // to Lba, since blocks already recorded could no longer trigger the fault.
    return std::max(Lba, start + uint32_t(uint64_t(volumeEnd - start) * Percent / 100));
  };
  if (Faults.RemoveMediumPercent) {
    Faults.RemoveMediumBlock = at(*Faults.RemoveMediumPercent);
    Faults.RemoveMediumPercent.reset();
  }
  if (Faults.Underrun) {
    FUnderrunBlock = at(50);
    Faults.Underrun = false;
  }
}

// slow=Nx: the drive takes the data no faster than it can record it.
void TEmulatedDrive::Pace(uint32_t Blocks) const {
  if (Faults.WriteSpeedX == 0 || TimeScale == 0) return;
  // At slow=4x on a CD, 32 blocks are 65536 bytes, which at 704 bytes a millisecond take about 93
  // ms.
  const double ms = double(Blocks) * TEmulatedDisc::BlockSize / MaxWriteSpeed();  // kB/s = bytes/ms
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms * TimeScale));
}

// Function 1 closes the open track and 2 the session. The long write is started before the disc is
// touched, so a drive that gets stuck leaves the tracks unchanged.
void TEmulatedDrive::CloseTrackSession(TReply& Reply) {
  TEmulatedDisc& disc = *FDisc;
  const uint8_t function = Reply.Byte(2) & 0x07;
  if (disc.Media == TEmulatedMedia::DVDPlusRW) {
    // 000b stops a background format at once; 010b first writes a lead-out after the data
    // so that other drives read the disc. Neither has anything to do once the format ended.
    if (function != 0 && function != 2) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
    if (disc.Format != TBackgroundFormat::Running) return;
    if (function == 2 && !StartLongWrite(Reply, CloseSessionMs)) return;
    return StopFormat();
  }
  if (function != 1 && function != 2) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  // DVD-RAM has no track or session to close, so the request succeeds without effect.
  if (IsRandomAccessMedia(disc.Media)) return;
  // A simulated track was never recorded; closing it just forgets its length and reservation.
  if (TestWriteOn()) {
    FTestBlocks = FTestReserved = 0;
    return;
  }
  if (disc.Finalized) return Reply.Fail(KeyIllegalRequest, 0x2C, 0x00);
  if (Faults.SessionFixationFails) return Reply.Fail(KeyMediumError, 0x72, 0x00);
  if (function == 1) {
    if (disc.OpenBlocks == 0) return Reply.Fail(KeyIllegalRequest, 0x2C, 0x00);
    if (!StartLongWrite(Reply, CloseTrackMs)) return;
    disc.CloseTrack();
  } else {
    // A session with nothing in it cannot be closed. Otherwise CloseSession closes a written open
    // track itself, so function 1 need not come first.
    if (!disc.SessionInProgress()) return Reply.Fail(KeyIllegalRequest, 0x2C, 0x00);
    if (!StartLongWrite(Reply, CloseSessionMs)) return;
    disc.CloseSession((FWritePage[3] >> 6) == 3);
  }
  if (!disc.Save()) Reply.Fail(KeyMediumError, 0x72, 0x00);  // session fixation error
}

void TEmulatedDrive::StartStopUnit(TReply& Reply) {
  const bool loadEject = Reply.Byte(4) & 0x02, start = Reply.Byte(4) & 0x01;
  // Without the load/eject bit the command would merely start or stop the motor, which is not
  // modelled.
  if (!loadEject) return;
  if (start) return CloseTray();
  if (FPreventRemoval) return Reply.Fail(KeyIllegalRequest, 0x53, 0x02);
  OpenTray();
}

void TEmulatedDrive::ReserveTrack(TReply& Reply) {
  TEmulatedDisc& disc = *FDisc;
  if (IsRandomAccessMedia(disc.Media)) return Reply.Fail(KeyIllegalRequest, 0x20, 0x00);
  // A reservation needs an untouched open track, and a real and a simulated one exclude each
  // other.
  if (disc.Finalized || disc.OpenBlocks != 0 || disc.Reserved != 0 || FTestBlocks != 0 || FTestReserved != 0)
    return Reply.Fail(KeyIllegalRequest, 0x2C, 0x00);
  const uint32_t size = Reply.Long(5);
  if (size == 0 || size > disc.FreeBlocks()) return Reply.Fail(KeyIllegalRequest, 0x21, 0x00);
  // The reservation is recorded on the disc: it outlasts the drive and the writer.
  if (TestWriteOn()) {
    FTestReserved = size;
    return;
  }
  disc.Reserved = size;
  if (!disc.Save()) Reply.Fail(KeyMediumError, 0x0C, 0x00);
}

void TEmulatedDrive::ReadFormatCapacities(TReply& Reply) {
  const TEmulatedDisc& disc = *FDisc;
  // A CD-R cannot be formatted, so it has no capacities to offer.
  if (IsCDMedia(disc.Media) && disc.Media != TEmulatedMedia::CDRW) return Reply.Fail(KeyMediumError, 0x30, 0x06);
  uint8_t data[4 + 8 + 8] = {};
  // Two descriptors of 8 bytes each follow the 4-byte header.
  data[3] = 16;
  // Current capacity (01b unformatted, 10b formatted), then what FORMAT UNIT offers.
  PutBE32(data + 4, disc.Capacity());
  data[8] = disc.Formatted() || disc.Media == TEmulatedMedia::CDRW ? 0x02 : 0x01;
  PutBE32(data + 12, disc.Capacity());
  data[10] = 0x08;  // 2048-byte blocks
  if (disc.Media == TEmulatedMedia::DVDPlusRW)
    data[16] = 0x26 << 2;
  else
    data[18] = 0x08;
  Reply.Send(data, sizeof data, Reply.Word(7));
}

void TEmulatedDrive::FormatUnit(TReply& Reply) {
  TEmulatedDisc& disc = *FDisc;
  if (disc.Media != TEmulatedMedia::DVDPlusRW) return Reply.Fail(KeyMediumError, 0x30, 0x06);
  // The list is a 4-byte header and one 8-byte format descriptor.
  const uint8_t* list = Reply.Received(12);
  if (!(Reply.Byte(1) & 0x10) || !list) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);
  // The format type fills the upper six bits, so the byte sent for type 0x26 is 0x98, the same
  // that ReadFormatCapacities offers for DVD+RW.
  if ((list[8] >> 2) != 0x26) return Reply.Fail(KeyIllegalRequest, 0x26, 0x00);
  // The drive writes the lead-in, then formats the rest in the background while it takes data;
  // without background format it formats the whole disc first. Without Immed the command
  // lasts as long as that first part.
  const uint64_t totalMs = uint64_t(double(disc.Capacity()) * TEmulatedDisc::BlockSize / MaxWriteSpeed());
  const uint64_t firstMs = Faults.NoBackgroundFormat ? totalMs : FormatLeadInMs;
  const uint64_t now = Clock();
  disc.Format = TBackgroundFormat::Running;
  FFormatUntil = now + uint64_t(double(totalMs) * TimeScale);
  // The Immed bit is in the parameter list here, not in the command. It makes the drive busy for
  // the first part of the format, while FFormatUntil covers all of it.
  if (list[1] & 0x02) {
    FBusyStart = now;
    FBusyUntil = now + uint64_t(double(firstMs) * TimeScale);
    FBusyASCQ = 0x04;  // format in progress
  } else if (Faults.NoBackgroundFormat) {
    // With the end time set to now, the AdvanceFormat below marks the disc Complete within this
    // command.
    FFormatUntil = now;
  }
  AdvanceFormat();
  if (!disc.Save()) Reply.Fail(KeyMediumError, 0x31, 0x01);
}

// The disc is erased at once, and the busy time that may follow affects just what the drive
// reports. StartLongWrite does not fit, because Immed is bit 0x10 here and the sense code differs.
void TEmulatedDrive::Blank(TReply& Reply) {
  TEmulatedDisc& disc = *FDisc;
  if (disc.Media != TEmulatedMedia::CDRW) return Reply.Fail(KeyIllegalRequest, 0x30, 0x05);
  const uint8_t type = Reply.Byte(1) & 0x07;
  if (type > 1) return Reply.Fail(KeyIllegalRequest, 0x24, 0x00);  // full and minimal only
  if (!disc.Erase(type == 0)) return Reply.Fail(KeyMediumError, 0x0C, 0x00);
  FTestReserved = FTestBlocks = 0;
  if (Reply.Byte(1) & 0x10) {
    FBusyStart = Clock();
    FBusyUntil = FBusyStart + uint64_t(double(type == 0 ? FullBlankMs : QuickBlankMs) * TimeScale);
    FBusyASCQ = 0x07;  // operation in progress
  }
}

void TEmulatedDrive::SendDVDStructure(TReply& Reply) {
  if (IsCDMedia(FDisc->Media)) return Reply.Fail(KeyIllegalRequest, 0x30, 0x05);
  // The structure must arrive in full but is not kept.
  if (!Reply.Received(Reply.Word(8))) Reply.Fail(KeyIllegalRequest, 0x1A, 0x00);
}

TEmulatedDrive& TEmulatedPassThrough::AddDrive(char Letter, std::unique_ptr<TEmulatedDrive> Drive) {
  FDrives.push_back({Letter, std::move(Drive)});
  // The drive sits behind a pointer, so the reference stays valid when a later AddDrive makes the
  // list grow.
  return *FDrives.back().Drive;
}

int TEmulatedPassThrough::IndexOf(char Letter) const {
  for (size_t i = 0; i < FDrives.size(); ++i)
    if (FDrives[i].Letter == Letter) return int(i);
  return -1;
}

TEmulatedDrive* TEmulatedPassThrough::DriveOf(char Letter) {
  const int index = IndexOf(Letter);
  return index < 0 ? nullptr : FDrives[index].Drive.get();
}

bool TEmulatedPassThrough::IsCDDrive(char Letter) { return IndexOf(Letter) >= 0; }

// Handles are the drive's position plus one.
TDriveHandle TEmulatedPassThrough::OpenDrive(char Letter) {
  const int index = IndexOf(Letter);
  return index < 0 ? InvalidDriveHandle : index + 1;
}

bool TEmulatedPassThrough::QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) {
  if (Handle < 1 || Handle > TDriveHandle(FDrives.size())) return false;
  // The position serves as the address: handle 3 becomes {0, 0, 2, 0}.
  Address = TScsiAddress{0, 0, uint8_t(Handle - 1), 0};
  return true;
}

// False means that the handle names no drive. A command the drive refuses still returns true, with
// the failure in ScsiStatus and the sense data.
bool TEmulatedPassThrough::Execute(TDriveHandle Handle, TPassThroughCommand& Command) {
  if (Handle < 1 || Handle > TDriveHandle(FDrives.size())) return false;
  Command.ScsiStatus = FDrives[Handle - 1].Drive->Execute(Command.CDB, Command.CDBLength, Command.Direction,
                                                         Command.Data, Command.DataLength, Command.Sense,
                                                         Command.SenseLength);
  return true;
}

// A handle is just a number, so there is nothing to release, and the drive keeps its state for the
// next OpenDrive.
void TEmulatedPassThrough::CloseDrive(TDriveHandle) {}

// Turns drive descriptions separated by semicolons into drives. A bad description is skipped with
// a line in Problems, if given, and the others are still added; an empty setting yields an object
// without drives.
std::unique_ptr<TEmulatedPassThrough> CreateEmulatedPassThrough(const std::string& Setting,
                                                                std::vector<std::string>* Problems) {
  auto passThrough = std::make_unique<TEmulatedPassThrough>();
  size_t from = 0;
  while (from <= Setting.size()) {
    size_t to = Setting.find(';', from);
    if (to == std::string::npos) to = Setting.size();
    const std::string part = Setting.substr(from, to - from);
    from = to + 1;
    const auto skip = [&](const std::string& Why) {
      if (Problems) Problems->push_back("drive \"" + part + "\" left out: " + Why);
    };
    if (part.empty()) continue;  // nothing set, or a ";" too many
    // "<letter>:<media>:<disc file>[:<faults>]"; the file name may hold colons of its own, so
    // a last field is taken for faults only when it starts like one.
    const size_t mediaEnd = part.find(':', 2);
    // The size test runs first, so part[1] is read only from a string long enough to have it.
    if (part.size() < 5 || part[1] != ':' || mediaEnd == std::string::npos || mediaEnd + 1 >= part.size()) {
      skip("not of the form <letter>:<media>:<disc file>[:<faults>]");
      continue;
    }
    std::string file = part.substr(mediaEnd + 1);
    TEmulatedFaults faults;
    // In "d:cd-r:C:\a.iso:fail=busy" the last colon splits off "fail=busy" and leaves "C:\a.iso".
    // Without faults the last field would be "\a.iso", which does not start like one, and the name
    // stays whole.
    const size_t faultsAt = file.rfind(':');
    if (faultsAt != std::string::npos) {
      const std::string items = file.substr(faultsAt + 1);
      if (items.rfind("fail=", 0) == 0 || items.rfind("slow=", 0) == 0) {
        std::string problem;
        if (!ParseEmulatedFaults(items, faults, &problem)) {
          skip(problem);
          continue;
        }
        file.resize(faultsAt);
      }
    }
    // The cast matters because std::toupper is undefined for negative char values.
    const char letter = char(std::toupper(static_cast<unsigned char>(part[0])));
    TEmulatedMedia media;
    const std::string mediaName = part.substr(2, mediaEnd - 2);
    if (file.empty()) {
      skip("no disc file");
    } else if (letter < 'C' || letter > 'Z') {
      skip("the drive letter is C to Z");
    } else if (passThrough->IsCDDrive(letter)) {
      skip(std::string("drive ") + letter + ": is named before");
    } else if (!ParseMediaName(mediaName, media)) {
      skip("media \"" + mediaName + "\" is none of cd-r, cd-rw, dvd-r, dvd+rw, dvd-ram");
    } else {
      passThrough->AddDrive(letter, std::make_unique<TEmulatedDrive>(media, file)).Faults = faults;
    }
  }
  return passThrough;
}

} // namespace pv
