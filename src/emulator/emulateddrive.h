#pragma once
// An emulated MMC recorder: answers SCSI commands like a CD-R/RW or DVD recorder, backed by
// a disc file (see emulateddisc.h). Refusals answer CHECK CONDITION with fixed-format sense.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/passthrough.h"
#include "emulator/emulateddisc.h"

namespace pv {

// Faults, from the drive setting's fourth field or set by tests.
struct TEmulatedFaults {
  int BusyCommands = 0;       // answer BUSY status
  int LongWriteCommands = 0;  // answer NOT READY, LONG WRITE IN PROGRESS
  std::optional<uint32_t> MediumErrorBlock;   // fail=write@N: a WRITE covering it fails with a medium error
  std::optional<uint32_t> RemoveMediumBlock;  // the medium disappears when a WRITE reaches it
  std::optional<uint8_t> RemoveMediumPercent;  // fail=eject@N%: ... at that share of the image
  bool SessionFixationFails = false;           // CLOSE TRACK/SESSION fails with a medium error
  bool CalibrationFails = false;  // fail=calibration: power calibration fails before the first block
  bool Underrun = false;  // fail=underrun: the host falls behind halfway through the image
  bool NeverReady = false;  // fail=busy: the first flush or close never ends
  bool NoBackgroundFormat = false;  // fail=bgformat: FORMAT UNIT formats the whole DVD+RW first
  uint16_t WriteSpeedX = 0;  // slow=Nx: data is taken no faster than N times the medium's 1x
};

// Reads the fault items of a drive setting ("fail=write@1000,slow=4x"); false when an item
// is not understood, with what is wrong in Problem.
bool ParseEmulatedFaults(const std::string& Items, TEmulatedFaults& Faults, std::string* Problem = nullptr);

class TEmulatedDrive {
 public:
  // Without a disc file the drive is empty (no medium, tray closed).
  TEmulatedDrive(TEmulatedMedia Media, const std::string& DiscFile);
  TEmulatedDrive();

  // Runs one command. Returns the SCSI status; on CHECK CONDITION, Sense holds 18 bytes of
  // fixed-format sense data and SenseLength says how many of them fit into its room.
  uint8_t Execute(const uint8_t* CDB, uint8_t CDBLength, TDataDirection Direction, uint8_t* Data,
                  uint32_t Length, uint8_t* Sense, uint8_t& SenseLength);

  void OpenTray();
  void CloseTray();
  bool TrayOpen() const { return FTrayOpen; }
  const TEmulatedDisc* Disc() const { return FDisc.get(); }

  TEmulatedFaults Faults;
  int BecomingReadyCommands = 0;  // commands answered "becoming ready" before the drive is
  // Drive time in milliseconds, the steady clock unless a test steps it; and the factor on
  // every duration of the drive's work, from PICTORVALE_EMULATED_TIME_SCALE (0: no waits).
  std::function<uint64_t()> Clock;
  double TimeScale = 1.0;

 private:
  struct TSense {
    uint8_t Key = 0, ASC = 0, ASCQ = 0;
  };
  struct TReply;

  std::optional<TSense> MediumCondition() const;
  bool LongWriteRunning() const;
  // Sense-key specific bytes of a not-ready answer: how far the running work has come.
  void PutProgress(uint8_t* Sense) const;
  // Ends a background format whose time is up.
  void AdvanceFormat();
  void StopFormat();
  // The flush or close just asked for: it runs for Ms, or for good under fail=busy.
  bool StartLongWrite(TReply& Reply, uint64_t Ms);
  void NoteImageSize(uint32_t Lba, const uint8_t* Data, uint32_t Blocks);
  bool Calibrate(TReply& Reply);
  void Pace(uint32_t Blocks) const;
  uint16_t MaxWriteSpeed() const;
  void Dispatch(TReply& Reply);
  void Inquiry(TReply& Reply);
  void RequestSense(TReply& Reply);
  void GetConfiguration(TReply& Reply);
  void ReadDiscInformation(TReply& Reply);
  void ReadTrackInformation(TReply& Reply);
  void ReadTOC(TReply& Reply);
  void ModeSense(TReply& Reply);
  void ModeSelect(TReply& Reply);
  void SetCDSpeed(TReply& Reply);
  void ReadBufferCapacity(TReply& Reply);
  void Write(TReply& Reply);
  void CloseTrackSession(TReply& Reply);
  void StartStopUnit(TReply& Reply);
  void ReserveTrack(TReply& Reply);
  void ReadFormatCapacities(TReply& Reply);
  void FormatUnit(TReply& Reply);
  void Blank(TReply& Reply);
  void SendDVDStructure(TReply& Reply);
  size_t CapabilitiesPage(uint8_t* Page, bool Defaults) const;
  size_t WriteParametersPage(uint8_t* Page, bool Defaults) const;
  bool TestWriteOn() const { return (FWritePage[2] & 0x10) != 0; }
  // The open track's reservation: on the disc, or only in the drive during a test write.
  uint32_t ReservedBlocks() const { return TestWriteOn() ? FTestReserved : FDisc->Reserved; }

  std::unique_ptr<TEmulatedDisc> FDisc;
  bool FTrayOpen = false;
  bool FPreventRemoval = false;
  std::optional<TSense> FAttention = TSense{0x06, 0x29, 0x00};  // power on
  bool FSpinUpPending = true;  // the disc spins up from the next command on
  uint64_t FReadyAt = 0;
  uint64_t FBusyStart = 0;
  uint64_t FBusyUntil = 0;     // drive time when the running flush, close or blank ends
  uint8_t FBusyASCQ = 0x08;    // long write in progress, format or operation (blank) in progress
  uint64_t FFormatUntil = 0;   // drive time when the DVD+RW format ends
  bool FStuck = false;         // fail=busy has begun
  bool FCalibrated = false;
  std::optional<uint32_t> FUnderrunBlock;
  uint8_t FWritePage[52] = {};
  uint16_t FWriteSpeed = 0;  // kB/s, 0 = maximum
  uint32_t FTestBlocks = 0;  // blocks "written" in the current test write
  uint32_t FTestReserved = 0;  // the reservation of a test write, which the disc never sees
};

// Pass-through over emulated recorders, one per drive letter.
class TEmulatedPassThrough : public TPassThrough {
 public:
  // Adds a drive under Letter; the drive gets target = number of drives before it.
  TEmulatedDrive& AddDrive(char Letter, std::unique_ptr<TEmulatedDrive> Drive);
  TEmulatedDrive* DriveOf(char Letter);

  bool IsCDDrive(char Letter) override;
  TDriveHandle OpenDrive(char Letter) override;
  bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) override;
  bool Execute(TDriveHandle Handle, TPassThroughCommand& Command) override;
  void CloseDrive(TDriveHandle Handle) override;

 private:
  int IndexOf(char Letter) const;
  struct TEntry {
    char Letter;
    std::unique_ptr<TEmulatedDrive> Drive;
  };
  std::vector<TEntry> FDrives;
};

// Builds the recorders named by a setting of the form "<letter>:<media>:<disc file>", several
// separated by ";". Malformed parts are skipped, each with a line in Problems saying why.
std::unique_ptr<TEmulatedPassThrough> CreateEmulatedPassThrough(const std::string& Setting,
                                                                std::vector<std::string>* Problems = nullptr);

} // namespace pv
