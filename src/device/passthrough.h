#pragma once
// The operating system's SCSI pass-through for CD drives, as the internal transport needs it:
// which drive letters are CD drives, open a drive, its SCSI address, one blocking command.

#include <cstdint>
#include <memory>
#include <string>

namespace pv {

using TDriveHandle = intptr_t;
constexpr TDriveHandle InvalidDriveHandle = -1;

struct TScsiAddress {
  uint8_t PortNumber = 0;
  uint8_t PathId = 0;
  uint8_t TargetId = 0;
  uint8_t Lun = 0;
};

enum class TDataDirection { In, Out, None };

struct TPassThroughCommand {
  uint8_t CDB[16] = {};
  uint8_t CDBLength = 0;
  TDataDirection Direction = TDataDirection::None;
  uint8_t* Data = nullptr;
  uint32_t DataLength = 0;
  uint8_t SenseLength = 0;  // in: room asked for (at most 32); out: sense bytes returned
  uint8_t Sense[32] = {};
  uint8_t ScsiStatus = 0;  // out
  std::string ErrorText;   // out: the system's reason when the command could not be carried out
};

class TPassThrough {
 public:
  virtual ~TPassThrough() = default;
  virtual bool IsCDDrive(char Letter) = 0;
  virtual TDriveHandle OpenDrive(char Letter) = 0;
  virtual bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) = 0;
  // False when the command could not be carried out at all; else ScsiStatus and the sense
  // tell the outcome.
  virtual bool Execute(TDriveHandle Handle, TPassThroughCommand& Command) = 0;
  virtual void CloseDrive(TDriveHandle Handle) = 0;
};

// The pass-through in use: the one a test set, else the one the program installed, else the
// operating system's.
TPassThrough& PassThrough();
// Makes Default the program's pass-through for the rest of the process. Called once at start,
// before any drive is used.
void InstallPassThrough(std::unique_ptr<TPassThrough> Default);
// Replaces the pass-through in use (not owned); nullptr goes back to the default. For tests.
void SetPassThrough(TPassThrough* Replacement);

} // namespace pv
