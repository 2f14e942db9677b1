#pragma once
// The internal transport: the ASPI entry points emulated on the operating system's SCSI
// pass-through. It completes every request before its send entry returns.

#include <array>
#include <atomic>
#include <cstdint>

#include "device/passthrough.h"

namespace pv {

constexpr uint8_t SptiProvisionalLun = 0xFA;

struct TSptiDrive {
  uint8_t HostAdapter = 0;
  uint8_t Target = 0;
  uint8_t Lun = 0;
  uint8_t DriveNumber = 0;
  bool Present = false;
  TDriveHandle Handle = InvalidDriveHandle;
  uint8_t InquiryData[40] = {};
};

extern bool SptiReady;
extern uint8_t SptiAdapters;
extern std::array<TSptiDrive, 27> SptiDrives;  // by drive number, 0 = A
extern uint8_t SptiProvisionalTarget;
// Close the drive handle after each command; the write pipeline keeps it open while writing.
extern std::atomic<bool> ReleaseAfterCommand;

uint8_t SptiInitialize();
bool SptiShutdown();
uint32_t SptiSupportInfo();
uint32_t SptiSendRequest(void* Request);
uint8_t SptiFindDrive(uint8_t Adapter, uint8_t Target, uint8_t Lun);

} // namespace pv
