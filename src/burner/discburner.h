#pragma once
// TDiscBurner: builds an ISO 9660/Joliet image from its layout and writes it, through the
// read-ahead and write threads, to the disc in the selected drive or into an image file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "device/scsidevice.h"
#include "iso/isoimage.h"

namespace pv {

class TCacheThread;
class TDispatcher;
class TDiscBurner;

using TNotifyEvent = std::function<void(TDiscBurner* Sender)>;
using TWriteDoneEvent = std::function<void(TDiscBurner* Sender, const std::string& Error)>;

class TDiscBurner : public TSCSIDevice, public TIsoImage {
 public:
  TDiscBurner();
  // A running write must have delivered OnWriteDone before the component goes.
  ~TDiscBurner();

  bool FinalizeTrack = true;
  bool PerformOPC = false;
  std::string ISOFileName;
  TNotifyEvent OnFinalizingTrack;
  TWriteDoneEvent OnWriteDone;
  // Where the two events run; without one they run on the write thread.
  TDispatcher* Dispatcher = nullptr;

  int32_t CacheSize() const { return FCacheSize; }
  // Below 2 MB gives 2 MB; otherwise rounded down to whole sectors.
  void SetCacheSize(int32_t Value);

  // Orders, allocates and writes the header; for a disc the image starts at the next
  // writable address of the disc in the drive.
  bool BuildFileSystem(bool ToImageFile);

  // Start a write of the built image; they return once the cache is primed. False when the
  // write could not start (OnWriteDone has then run): reading failed before that, a file of
  // the layout is in LeftOut, or a test write is asked of a drive that cannot simulate it on
  // the disc in it.
  bool StartDiscWrite();
  // Empty when the disc in the drive can take a write; otherwise why not: a session left
  // unfinished by a write that failed or was stopped, whose image no reader sees whole.
  std::string UnfinishedSessionText();
  bool StartImageFileWrite(const std::string& FileName);
  void AbortWrite() { FStopRequested = true; }
  // A flag of the caller's that stops a write as AbortWrite does, however early it was set:
  // an interrupt that comes while the write starts is not lost. Not owned.
  const std::atomic<bool>* StopSignal = nullptr;
  bool StopRequested() const { return FStopRequested || (StopSignal && *StopSignal); }

  int64_t BytesWritten() const { return FBytesWritten; }
  // How often the last write found its read-ahead cache empty: each time the drive waited.
  int64_t CacheRunsDry() const;
  std::string CurrentFile() const { return FCurrentFile; }

 private:
  friend class TThWrite;
  bool StartWrite(bool ToImageFile);

  int32_t FCacheSize = 4194304;
  std::atomic<int64_t> FBytesWritten{0};
  std::atomic<bool> FStopRequested{false};
  std::string FCurrentFile;
  std::unique_ptr<TCacheThread> FCache;
  std::thread FWriteThread;
};

} // namespace pv
