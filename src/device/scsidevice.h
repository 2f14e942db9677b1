#pragma once
// TSCSIDevice: the connection to CD and DVD drives. Finds the drives the transport reaches,
// lists them as device entries, selects one and runs SCSI/MMC commands on it. Device
// operations never throw: they return a result and leave the cause in LastError, Busy and
// LastSense. Only one thread at a time may use a device.

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "device/disctype.h"
#include "device/mmcreplies.h"
#include "device/requestblock.h"

namespace pv {

class TSCSIDevice;
class TCompletionEvent;

// Process-wide: the Immed flag for the final CLOSE TRACK/SESSION, set by every successful
// selection; and the TDiscType of the disc in the writer, stored by the write pipeline.
extern std::atomic<bool> CloseImmediate;
extern std::atomic<uint16_t> CurrentDiscType;

// Where debug lines go besides OnDebugMessage (the GUI's log view, when it has one).
class TDebugWindow {
 public:
  virtual ~TDebugWindow() = default;
  virtual void AddLine(const std::string& Line) = 0;
};

using TDeviceChangedEvent = std::function<void(TSCSIDevice* Sender)>;
using TEraseDoneEvent = std::function<void(TSCSIDevice* Sender, bool WithError)>;
using TOnDebugMsg = std::function<void(TSCSIDevice* Sender, const std::string& Message, uint8_t mType)>;

class TSCSIDevice {
 public:
  TSCSIDevice();
  ~TSCSIDevice();
  TSCSIDevice(const TSCSIDevice&) = delete;
  TSCSIDevice& operator=(const TSCSIDevice&) = delete;

  // Address of the selected device; 254 in all three: none selected.
  uint8_t HostAdapter = 254;
  uint8_t Target = 254;
  uint8_t Lun = 254;
  int8_t HostAdapterCount = 0;
  // Bytes 0..21 of mode page 2Ah, numbers big-endian as the drive sends them (a DVD-RAM
  // writer's CD write speeds replaced by 177 kB/s).
  std::array<uint8_t, 22> CapabilitiesPage{};
  std::array<uint8_t, 54> WriteParametersPage{};
  TDebugWindow* DebugWindow = nullptr;  // not owned; clear it before the window goes away
  bool UnderrunProtection = false;
  bool TestWrite = false;
  std::string LastError;
  std::string DeviceID;
  uint8_t DeviceType = 0;
  std::string DeviceDescription;
  std::array<uint8_t, 131> InquiryData{};
  bool DoDebug = true;
  uint16_t Capabilities = 0;
  std::vector<std::string> DeviceList;
  bool Busy = false;
  TDeviceChangedEvent OnDeviceChange;
  THostAdapterInquiry HostAdapterInfo{};
  uint16_t ReadSpeed = 0;
  TEraseDoneEvent OnEraseDone;
  TTrackInformation TrackInfo;
  std::array<uint8_t, 26> ATIPData{};
  uint16_t DeviceMaxWriteSpeed = 0;
  uint16_t DeviceMaxReadSpeed = 0;
  uint32_t DeviceBufferSize = 0;
  uint32_t DeviceFreeBufferSize = 0;
  bool FinalizeDisc = false;
  bool Erasing = false;
  std::array<uint8_t, 33> LastSense{};
  bool LinkSizeQuirk = false;
  TOnDebugMsg OnDebugMessage;
  bool DvdRwQuirk = false;
  // Last READ DISC INFORMATION reply, as the drive sent it (big-endian).
  std::array<uint8_t, 56> DiscInformation{};

  // How the device pauses and waits for a pending request; tests replace them.
  std::function<void(int32_t Ms)> Sleep;
  std::function<bool(TCompletionEvent& Event, int32_t Ms)> WaitCompletion;

  // WriteSpeed: assigning sends SET CD SPEED(ReadSpeed, value) and stores the value whatever
  // the outcome.
  uint16_t WriteSpeed() const { return FWriteSpeed; }
  void SetWriteSpeed(uint16_t Value);

  // Access layer and discovery.
  bool InitializeASPI(bool PreferInternal);
  bool ASPIInitialized() const;
  void InquireHostAdapter(uint8_t Adapter);
  void ScanDevices();
  char GetDriveLetter();  // '\0' when none is found

  // Selection.
  void SelectDevice(const std::string& ID);
  bool SelectDriveLetter(char Letter);
  void RefreshDeviceInfo();

  // One command on the selected device: returns rsNothingSent when nothing could be sent,
  // else 1; success is Request.Block.Status == rsComplete.
  uint8_t ExecuteCommand(TCommandRequest& Request, int32_t TimeoutMs);
  void AbortCommand(const TCommandRequest& Request);
  void DescribeFailure(const TCommandRequest& Request);
  void PostDebugMessage(const std::string& Text, uint8_t mType);

  // MMC commands.
  bool TestUnitReady(int32_t TimeoutMs);
  void RewindUnit();
  bool Inquiry();
  bool RequestSense(uint8_t* Dest, uint8_t Length);
  bool PreventAllowRemoval(bool Allow);
  bool LoadEjectMedium(bool Eject);
  // Dest holds at least ClearSize + 1 and Length bytes.
  bool ModeSense10(uint8_t Page, uint8_t* Dest, uint16_t ClearSize, uint16_t Length, bool DefaultValues);
  bool ModeSelect10(const uint8_t* Data, uint16_t Length);
  bool GetConfiguration(uint8_t RT, uint16_t StartFeature, uint16_t Length, uint8_t* Dest);
  bool SetStreaming(const uint8_t* Data, uint16_t Length);
  bool SendDVDStructure(uint8_t Format, const uint8_t* Data, uint16_t Length);
  bool SendOPCInformation();
  bool CloseTrackSession(bool CloseTrack, bool Immediate);
  bool ReserveTrack(uint32_t Blocks);
  // Format capacities list: current capacity descriptor, then what FORMAT UNIT offers.
  bool ReadFormatCapacities(uint8_t* Dest, uint8_t Length);
  // Descriptor: the 8-byte format descriptor (blocks, format type << 2, parameter).
  bool FormatUnit(const uint8_t* Descriptor, bool Immediate);
  // BLANK of a CD-RW: the whole disc, or only its table of contents.
  bool Blank(bool Full, bool Immediate);
  bool Write10(uint32_t LBA, uint16_t Blocks, uint8_t Flags, uint32_t Length, const uint8_t* Buffer);
  bool SynchronizeCache(int32_t TimeoutMs, bool Immediate);
  bool SetCDSpeed(uint16_t ReadX, uint16_t WriteX);
  bool ReadBufferCapacity(uint32_t& Total, uint32_t& Free);
  bool ReadTrackInformation(uint8_t Track);
  bool ReadDiscInformation(uint8_t* Dest, uint8_t Length);
  bool RefreshDiscInformation();
  bool ReadTOC(uint8_t Format, uint8_t* Dest, uint8_t Control, bool MSF, uint8_t Number, uint16_t Length);

  // Procedures built on the commands.
  bool GetCapabilities();
  bool HasVendorPage30();
  uint16_t GetCurrentWriteSpeed();
  bool SetWriteParameters(bool TestWriteMode, bool Underrun, uint16_t DiscType);
  TDiscType GetDiscType();
  uint8_t GetLastSessionNumber();
  uint32_t GetFreeBlocks();
  bool WaitUnitReady(int32_t TotalMs, int32_t IntervalMs);
  // Blanks the CD-RW in the drive and waits until the drive is done, telling Progress the
  // percent done; false, with LastError, when the drive refused or did not finish in time.
  // Erasing is on meanwhile; OnEraseDone runs at the end.
  bool EraseDisc(bool Full, const std::function<void(int Percent)>& Progress);
  // Whether the drive can simulate a write on a disc of the type: CD and DVD-R/-RW media
  // can on a drive with test-write support; on DVD+RW and DVD-RAM a "test" really writes.
  bool CanTestWrite(TDiscType DiscType) const;
  bool SendTimeStamp(const std::tm& When);  // When in local time

 private:
  bool Run(TCommandRequest& Request, int32_t TimeoutMs);
  bool RefreshIdentity();
  std::string FailureLine(const TCommandRequest& Request) const;

  uint16_t FWriteSpeed = 0;
  // Scratch areas of the commands; they make the operations non-re-entrant.
  std::array<uint8_t, 0x10000> FModeBuffer{};
  std::array<uint8_t, 512> FScratch{};
  std::array<uint8_t, 512> FPageArea{};
};

} // namespace pv
