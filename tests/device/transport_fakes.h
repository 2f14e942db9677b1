#pragma once
// Test doubles for the device layer: an operating-system pass-through with scripted drives,
// and a recording transport that stands directly behind the send entry.

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/aspiloader.h"
#include "device/passthrough.h"
#include "device/ptemulation.h"
#include "device/requestblock.h"
#include "transport_reset.h"

namespace pv {

// Drives of a pretend machine, answering INQUIRY and whatever Answer says.
struct TFakeDrive {
  char Letter = 'D';
  bool Addressable = true;
  TScsiAddress Address;
  uint8_t DeviceType = 5;
  std::string Identification = "VENDOR  PRODUCT NAME    1.00";  // vendor, product, revision
  std::function<bool(TPassThroughCommand&)> Answer;            // default: GOOD, no data
};

class TFakePassThrough : public TPassThrough {
 public:
  std::vector<TFakeDrive> Drives;
  std::vector<std::vector<uint8_t>> Sent;  // CDBs of every executed command
  int OpenHandles = 0;

  bool IsCDDrive(char Letter) override { return Find(Letter) >= 0; }
  TDriveHandle OpenDrive(char Letter) override {
    const int index = Find(Letter);
    if (index < 0) return InvalidDriveHandle;
    ++OpenHandles;
    return index + 1;
  }
  bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) override {
    const TFakeDrive& drive = Drives[Handle - 1];
    if (!drive.Addressable) return false;
    Address = drive.Address;
    return true;
  }
  bool Execute(TDriveHandle Handle, TPassThroughCommand& Command) override {
    Sent.emplace_back(Command.CDB, Command.CDB + Command.CDBLength);
    TFakeDrive& drive = Drives[Handle - 1];
    if (Command.CDB[0] == 0x12) {
      std::memset(Command.Data, 0, Command.DataLength);
      Command.Data[0] = drive.DeviceType;
      std::memcpy(Command.Data + 8, drive.Identification.data(), std::min<size_t>(28, drive.Identification.size()));
      Command.SenseLength = 0;
      return true;
    }
    if (drive.Answer) return drive.Answer(Command);
    Command.SenseLength = 0;
    return true;
  }
  void CloseDrive(TDriveHandle) override { --OpenHandles; }

 private:
  int Find(char Letter) const {
    for (size_t i = 0; i < Drives.size(); ++i)
      if (Drives[i].Letter == Letter) return int(i);
    return -1;
  }
};

// Installs a fake pass-through and leaves the transports unloaded afterwards.
class TFakeMachine {
 public:
  TFakePassThrough OS;
  TFakeMachine() { SetPassThrough(&OS); }
  ~TFakeMachine() {
    ResetTransports();
  }
};

// Stands behind the send entry and keeps a copy of every execute request it receives.
class TRecordingTransport {
 public:
  struct TRecord {
    TCommandBlock Block;
    std::vector<uint8_t> Data;  // the data buffer as sent (data-out) or as answered (data-in)
  };
  // Answers an execute request; the default completes it.
  static inline std::function<void(TCommandRequest&)> Answer;
  static inline std::function<void(void*)> OtherRequest;
  static inline std::vector<TRecord> Records;

  TRecordingTransport() {
    Records.clear();
    Answer = [](TCommandRequest& request) { request.Block.Status = rsComplete; };
    OtherRequest = nullptr;
    ASPILoaded = true;
    ASPILayerName = "RECORDER";
    SendRequestEntry = &Send;
  }
  ~TRecordingTransport() {
    ASPILoaded = false;
    SendRequestEntry = nullptr;
    ASPILayerName.clear();
    Answer = nullptr;
    OtherRequest = nullptr;
  }

  static uint32_t Send(void* Request) {
    auto* header = static_cast<uint8_t*>(Request);
    if (header[0] != rcExecute) {
      if (OtherRequest) OtherRequest(Request);
      return header[1];
    }
    auto& request = *static_cast<TCommandRequest*>(Request);
    if (Answer) Answer(request);
    TRecord record{request.Block, {}};
    if (request.Data) record.Data.assign(request.Data, request.Data + request.Block.DataLength);
    Records.push_back(record);
    return request.Block.Status;
  }
};

inline void CheckCondition(TCommandRequest& Request, uint8_t Key, uint8_t ASC, uint8_t ASCQ) {
  Request.Block.Status = rsError;
  Request.Block.TargetStatus = tsCheckCondition;
  std::memset(Request.Block.Sense, 0, sizeof Request.Block.Sense);
  Request.Block.Sense[0] = 0x70;
  Request.Block.Sense[2] = Key;
  Request.Block.Sense[7] = 10;
  Request.Block.Sense[12] = ASC;
  Request.Block.Sense[13] = ASCQ;
}

} // namespace pv
