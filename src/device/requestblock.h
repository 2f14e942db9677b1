#pragma once
// Request blocks in the layout of the ASPI for Win32 interface. Every drive command travels as
// one of these through the send entry of the transport in use (see aspiloader.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace pv {

class TCompletionEvent;

// Request codes (byte 0 of every block).
constexpr uint8_t rcHostAdapterInquiry = 0;
constexpr uint8_t rcDeviceType = 1;
constexpr uint8_t rcExecute = 2;
constexpr uint8_t rcAbort = 3;
constexpr uint8_t rcDiskInformation = 6;

// Request status (byte 1).
constexpr uint8_t rsPending = 0x00;
constexpr uint8_t rsComplete = 0x01;
constexpr uint8_t rsAborted = 0x02;
constexpr uint8_t rsAbortFailed = 0x03;
constexpr uint8_t rsError = 0x04;
constexpr uint8_t rsInvalidRequest = 0x80;
constexpr uint8_t rsInvalidHostAdapter = 0x81;
constexpr uint8_t rsNoDevice = 0x82;
constexpr uint8_t rsNothingSent = 0xE2;

// Request flags (byte 3).
constexpr uint8_t rfEventNotify = 0x40;
constexpr uint8_t rfDataIn = 0x08;
constexpr uint8_t rfDataOut = 0x10;

// Host adapter status values that the device layer sets itself.
constexpr uint8_t hsCommandTimeout = 0x09;

// Target status values.
constexpr uint8_t tsGood = 0x00;
constexpr uint8_t tsCheckCondition = 0x02;
constexpr uint8_t tsBusy = 0x08;

#pragma pack(push, 1)

// Execute-a-command request: 97 bytes.
struct TCommandBlock {
  uint8_t Code;          // 0
  uint8_t Status;        // 1
  uint8_t HostAdapter;   // 2
  uint8_t Flags;         // 3
  uint32_t Reserved1;    // 4
  uint8_t Target;        // 8
  uint8_t Lun;           // 9
  uint16_t Reserved2;    // 10
  uint32_t DataLength;   // 12
  uint32_t DataAddress;  // 16: the buffer's address in 32-bit builds, 0 where it does not fit
  uint8_t SenseLength;   // 20
  uint8_t CDBLength;     // 21
  uint8_t HostStatus;    // 22
  uint8_t TargetStatus;  // 23
  uint32_t EventHandle;  // 24
  uint8_t Reserved3[20]; // 28
  uint8_t CDB[16];       // 48
  uint8_t Sense[33];     // 64
};

// Host adapter inquiry: 60 bytes.
struct THostAdapterInquiry {
  uint8_t Code;
  uint8_t Status;
  uint8_t HostAdapter;
  uint8_t Flags;
  uint32_t Reserved1;
  uint8_t AdapterCount;         // 8
  uint8_t AdapterScsiId;        // 9
  char ManagerId[16];           // 10
  char AdapterId[16];           // 26
  uint8_t AdapterSpecific[16];  // 42
  uint8_t Reserved2[2];         // 58
};

// Device type request: 12 bytes.
struct TDeviceTypeBlock {
  uint8_t Code;
  uint8_t Status;
  uint8_t HostAdapter;
  uint8_t Flags;
  uint32_t Reserved1;
  uint8_t Target;      // 8
  uint8_t Lun;         // 9
  uint8_t DeviceType;  // 10
  uint8_t Reserved2;
};

// Abort request: 12 bytes.
struct TAbortBlock {
  uint8_t Code;
  uint8_t Status;
  uint8_t HostAdapter;
  uint8_t Flags;
  uint32_t Reserved1;
  uint32_t RequestAddress;  // 8: as DataAddress above
};

// Disk information request: 24 bytes.
struct TDiskInfoBlock {
  uint8_t Code;
  uint8_t Status;
  uint8_t HostAdapter;
  uint8_t Flags;
  uint32_t Reserved1;
  uint8_t Target;       // 8
  uint8_t Lun;          // 9
  uint8_t DriveFlags;   // 10
  uint8_t DriveNumber;  // 11
  uint8_t Reserved2[12];
};

#pragma pack(pop)

static_assert(sizeof(TCommandBlock) == 97);
static_assert(offsetof(TCommandBlock, CDB) == 48 && offsetof(TCommandBlock, Sense) == 64);
static_assert(sizeof(THostAdapterInquiry) == 60);
static_assert(sizeof(TDeviceTypeBlock) == 12);
static_assert(sizeof(TAbortBlock) == 12);
static_assert(sizeof(TDiskInfoBlock) == 24);

// A 64-bit process cannot put a pointer into the 32-bit address fields, so the requests that
// refer to memory carry the host pointers right behind their block. Transports read these.
struct TCommandRequest {
  TCommandBlock Block{};
  uint8_t* Data = nullptr;
  TCompletionEvent* Event = nullptr;
  // The system's reason when the transport could not carry the command out at all.
  std::string TransportError;
};

struct TAbortRequest {
  TAbortBlock Block{};
  const TCommandRequest* Request = nullptr;
};

} // namespace pv
