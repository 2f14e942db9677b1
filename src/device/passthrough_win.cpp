/*
 * Carries SCSI commands to CD drives by wrapping each TPassThroughCommand in one blocking
 * DeviceIoControl call and copying the status and sense bytes back. CreateOSPassThrough hands out
 * the implementation, which keeps no state between calls: the caller owns a handle from OpenDrive
 * until it passes it to CloseDrive. Outside Windows builds the code compiles to nothing.
 */
#ifdef _WIN32
// DeviceIoControl pass-through on the device path of each CD drive letter ("\\.\D:").

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "device/ospassthrough.h"

namespace pv {

namespace {

constexpr DWORD IoctlScsiPassThroughDirect = 0x4D014;
constexpr DWORD IoctlScsiGetAddress = 0x41018;
constexpr ULONG TimeoutSeconds = 120;
constexpr UCHAR DataOut = 0, DataIn = 1, NoData = 2;

// The operating system's pass-through request, followed by room for the sense bytes.
struct TScsiPassThroughDirect {
  USHORT Length;
  UCHAR ScsiStatus;
  UCHAR PathId;
  UCHAR TargetId;
  UCHAR Lun;
  UCHAR CdbLength;
  UCHAR SenseInfoLength;
  UCHAR DataIn;
  ULONG DataTransferLength;
  ULONG TimeOutValue;
  PVOID DataBuffer;
  ULONG SenseInfoOffset;
  UCHAR Cdb[16];
};

// Request and sense bytes share one block because the request names the sense area by its offset
// from the block's start. In a 64-bit build the request takes 56 bytes and Filler 4, so Sense
// begins at offset 60; in a 32-bit build it begins at 48.
struct TPassThroughBuffer {
  TScsiPassThroughDirect Request;
  ULONG Filler;
  UCHAR Sense[32];
};

struct TScsiAddressReply {
  ULONG Length;
  UCHAR PortNumber;
  UCHAR PathId;
  UCHAR TargetId;
  UCHAR Lun;
};

// The system's text for an error code, without the line break it ends with.
std::string SystemErrorText(DWORD Code) {
  char text[256] = {};
  // Inserts are ignored because no arguments are passed for placeholders such as %1.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) --length;
  return length ? std::string(text, length) : "system error " + std::to_string(Code);
}

class TWindowsPassThrough : public TPassThrough {
 public:
  bool IsCDDrive(char Letter) override {
    const std::string root = std::string(1, Letter) + ":\\";
    return GetDriveTypeA(root.c_str()) == DRIVE_CDROM;
  }

  TDriveHandle OpenDrive(char Letter) override {
    const std::string path = std::string("\\\\.\\") + Letter + ":";
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The second try asks for read access only, for when write access is refused.
    if (handle == INVALID_HANDLE_VALUE)
      handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // INVALID_HANDLE_VALUE is -1, the same as InvalidDriveHandle, so a failed open needs no
    // translation.
    return reinterpret_cast<TDriveHandle>(handle);
  }

  bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) override {
    TScsiAddressReply reply{};
    reply.Length = sizeof reply;
    DWORD returned = 0;
    if (!DeviceIoControl(reinterpret_cast<HANDLE>(Handle), IoctlScsiGetAddress, nullptr, 0, &reply, sizeof reply,
                         &returned, nullptr))
      return false;
    Address = {reply.PortNumber, reply.PathId, reply.TargetId, reply.Lun};
    return true;
  }

  bool Execute(TDriveHandle Handle, TPassThroughCommand& Command) override {
    TPassThroughBuffer buffer{};
    TScsiPassThroughDirect& request = buffer.Request;
    request.Length = sizeof request;
    request.CdbLength = Command.CDBLength;
    request.SenseInfoLength = std::min<UCHAR>(Command.SenseLength, sizeof buffer.Sense);
    request.DataIn = Command.Direction == TDataDirection::In    ? DataIn
                     : Command.Direction == TDataDirection::Out ? DataOut
                                                                : NoData;
    request.DataTransferLength = Command.DataLength;
    request.TimeOutValue = TimeoutSeconds;
    request.DataBuffer = Command.Data;
    request.SenseInfoOffset = offsetof(TPassThroughBuffer, Sense);
    std::memcpy(request.Cdb, Command.CDB, sizeof request.Cdb);
    DWORD returned = 0;
    // The same block serves as input and output: the system writes the status and the sense bytes
    // back into it, while the data moves directly to or from Command.Data.
    if (!DeviceIoControl(reinterpret_cast<HANDLE>(Handle), IoctlScsiPassThroughDirect, &buffer, sizeof buffer,
                         &buffer, sizeof buffer, &returned, nullptr)) {
      // The error code is read first, before another system call can replace it.
      Command.ErrorText = SystemErrorText(GetLastError());
      return false;
    }
    // A drive that answers with CHECK CONDITION still arrives here and returns true; the caller
    // must look at ScsiStatus.
    Command.ScsiStatus = request.ScsiStatus;
    Command.SenseLength = std::min<UCHAR>(request.SenseInfoLength, sizeof buffer.Sense);
    std::memcpy(Command.Sense, buffer.Sense, Command.SenseLength);
    return true;
  }

  void CloseDrive(TDriveHandle Handle) override {
    if (Handle != InvalidDriveHandle) CloseHandle(reinterpret_cast<HANDLE>(Handle));
  }
};

}  // namespace

std::unique_ptr<TPassThrough> CreateOSPassThrough() { return std::make_unique<TWindowsPassThrough>(); }

} // namespace pv

#endif
