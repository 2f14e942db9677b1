#include "burner/writethread.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <future>

#include <unistd.h>

#include "burner/discburner.h"
#include "burner/dispatcher.h"
#include "burner/pipelinepriority.h"
#include "burner/readcache.h"
#include "device/aspiloader.h"
#include "device/ptemulation.h"
#include "platform/files.h"
#include "platform/localtime.h"
#include "platform/ospath.h"

namespace pv {

namespace {

const char* const AbortedText = "OPERATION ABORTED BY USER";

// The drive is working on something else: worth waiting for.
bool DriveBusy(const TSCSIDevice& device) { return device.Busy || device.LastSense[12] == 0x04; }

// Without its disc the drive finishes nothing: no point waiting for it.
bool MediumGone(const TSCSIDevice& device) { return (device.LastSense[2] & 0x0F) == 0x02 && device.LastSense[12] == 0x3A; }

} // namespace

TThWrite::TThWrite(TDiscBurner& Burner, TCacheThread& Cache, bool ToImageFile)
    : FBurner(Burner), FCache(Cache), FToImageFile(ToImageFile)
{
}

void TThWrite::Stop(const std::string& Error)
{
  // The text first: a stopping read-ahead thread puts its own text where none is set.
  FCache.SetErrorText(Error);
  FCache.RequestStop();
}

bool TThWrite::Failed() const { return !FCache.ErrorText().empty(); }

void TThWrite::Execute()
{
  if (SetCurrentThreadPriority(tpTimeCritical)) FCache.WriterRaised();
  if (FToImageFile) {
    if (OpenImageFile()) WriteData();
  } else {
    // An abort also ends the waits for the drive: they run out at once.
    TDiscBurner& b = FBurner;
    const auto sleep = b.Sleep;
    b.Sleep = [&b, sleep](int32_t Ms) {
      if (!b.StopRequested()) sleep(Ms);
    };
    PrepareDisc();
    if (!Failed()) WriteData();
    CloseDisc();
    b.Sleep = sleep;
  }
  Complete();
}

void TThWrite::PrepareDisc()
{
  TDiscBurner& b = FBurner;
  FDiscType = b.GetDiscType();
  CurrentDiscType = FDiscType;
  if (FDiscType != dtDVDRAM) b.LoadEjectMedium(false);
  if (FDiscType != dtDVDPlusRW) b.RewindUnit();
  if (FDiscType != dtDVDRAM) b.SetCDSpeed(b.ReadSpeed, b.WriteSpeed());
  b.WaitUnitReady(10000, 1000);
  b.SetWriteParameters(b.TestWrite, b.UnderrunProtection, FDiscType);
  const uint16_t speed = b.GetCurrentWriteSpeed();
  if (IsDVDMinusType(FDiscType)) {
    uint8_t performance[28] = {};
    PutBE32(performance + 8, 0x23127F);
    PutBE32(performance + 12, 43965);
    PutBE32(performance + 16, 1000);
    PutBE32(performance + 20, 1418);
    PutBE32(performance + 24, 1000);
    b.SetStreaming(performance, sizeof performance);
    b.SendTimeStamp(LocalTimeOf(std::time(nullptr)));
    // A reservation stays on the disc: none for a write that is stopped already.
    if (b.StopRequested()) return Stop(AbortedText);
    // Written at once, the track must be filled exactly: reserve what will be written. A disc
    // that takes no reservation takes no data either.
    if (!b.ReserveTrack(static_cast<uint32_t>(b.TotalSectors()))) return Stop("WRITER ERROR [" + b.LastError + "]");
  }
  if (FDiscType == dtDVDPlusRW) FormatNewDVDPlusRW();
  b.WaitUnitReady(10000, 1000);
  if (FDiscType != dtDVDRAM && !b.TestWrite && b.PerformOPC) b.SendOPCInformation();
  const bool dvdSpeed = IsDVDMinusType(FDiscType) || FDiscType == dtDVDPlusRW;
  const long shown = dvdSpeed ? std::lround(speed / 7.0) : speed;
  b.PostDebugMessage(">>> STARTING WRITE PROCESS ON " + std::string(DiscTypeName(FDiscType)) + " AT " +
                         std::to_string(shown) + "X",
                     1);
  if (b.TestWrite) b.PostDebugMessage(">>> TEST/DUMMY WRITE", 1);
}

// A new DVD+RW takes no data before it is formatted. Drives format it in the background and
// take data once the lead-in is written; a drive without background format is not ready until
// the whole disc is formatted.
void TThWrite::FormatNewDVDPlusRW()
{
  TDiscBurner& b = FBurner;
  if (!WaitWhileFormatting()) return;
  if (!b.RefreshDiscInformation() || (b.DiscInformation[7] & 0x03) != 0) return;
  uint8_t capacities[252] = {};
  if (!b.ReadFormatCapacities(capacities, sizeof capacities)) {
    Stop("WRITER ERROR [" + b.LastError + "]");
    return;
  }
  // The capacity list: header, current capacity, then the formats offered, 8 bytes each.
  const size_t end = std::min<size_t>(4 + capacities[3], sizeof capacities);
  for (size_t at = 12; at + 8 <= end; at += 8) {
    if ((capacities[at + 4] >> 2) != 0x26) continue;
    b.PostDebugMessage(">>> FORMATTING DVD+RW", 1);
    if (!b.FormatUnit(capacities + at, true))
      Stop("WRITER ERROR [" + b.LastError + "]");
    else
      WaitWhileFormatting();
    return;
  }
  Stop("WRITER ERROR [DVD+RW CANNOT BE FORMATTED]");
}

bool TThWrite::WaitWhileFormatting()
{
  // Formatting a whole DVD+RW in the foreground takes about 25 minutes at 2.4x.
  constexpr int32_t LimitMs = 3600000, StepMs = 1000;
  TDiscBurner& b = FBurner;
  const auto formatting = [&b] {
    return !b.TestUnitReady(5000) && (b.LastSense[2] & 0x0F) == 0x02 && b.LastSense[12] == 0x04 &&
           b.LastSense[13] == 0x04;
  };
  for (int32_t waited = 0; formatting(); waited += StepMs) {
    if (b.StopRequested()) {
      Stop(AbortedText);
      return false;
    }
    if (waited >= LimitMs) {
      Stop("WRITER ERROR [" + b.LastError + "]");
      return false;
    }
    b.Sleep(StepMs);
  }
  return true;
}

// Other drives read a DVD+RW only once its background format is complete, or was stopped
// with a lead-out after the data.
bool TThWrite::BackgroundFormatRunning()
{
  return FBurner.RefreshDiscInformation() && (FBurner.DiscInformation[7] & 0x03) == 0x02;
}

bool TThWrite::OpenImageFile()
{
  // The image goes into a new file beside the target, which only a complete image replaces:
  // a failed or aborted write leaves the old image as it was.
  const std::string& target = FBurner.ISOFileName;
  TFileStatus status;
  if (FileStatusOf(target, status) && status.Directory) {
    errno = EISDIR;
  } else {
    FPartFile = TemporaryNameBeside(target);
    FFile = CreateNewFile(FPartFile);
  }
  if (FFile < 0) Stop("CAN'T CREATE FILE \"" + target + "\" [" + std::strerror(errno) + "]");
  return FFile >= 0;
}

bool TThWrite::AppendToFile(int32_t Length)
{
  for (int32_t done = 0; done < Length;) {
    const ssize_t put = ::write(FFile, FBuffer.Data.get() + done, static_cast<size_t>(Length - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Stop("CAN'T WRITE FILE \"" + FBurner.ISOFileName + "\" [" + std::strerror(put < 0 ? errno : ENOSPC) + "]");
      return false;
    }
    done += static_cast<int32_t>(put);
  }
  return true;
}

bool TThWrite::WriteBlock(int32_t Length)
{
  TDiscBurner& b = FBurner;
  if (FDiscType != dtDVDRAM) {
    uint32_t total = 0, free = 0;
    if (FRetryCountdown == 0 && b.ReadBufferCapacity(total, free)) FRetryCountdown = 5;
    --FRetryCountdown;
  }
  for (int tries = 0;; ++tries) {
    if (b.StopRequested()) {
      Stop(AbortedText);
      return false;
    }
    const auto lba = static_cast<uint32_t>(b.StartSector + FSectorsWritten);
    if (b.Write10(lba, static_cast<uint16_t>(Length / 2048), 0x50, static_cast<uint32_t>(Length), FBuffer.Data.get())) return true;
    if (!DriveBusy(b)) {
      Stop("WRITER ERROR [" + b.LastError + "]");
      return false;
    }
    if (tries + 1 >= 10000) {
      Stop("WRITER BUSY/BUFFER FULL");
      return false;
    }
    b.Sleep(600);
  }
}

void TThWrite::WriteData()
{
  ReleaseAfterCommand = false;
  int32_t n = FCache.TakeBlock(FBuffer);
  while (n != 0) {
    if (n > 0) {
      FBurner.FBytesWritten += n;
      if (!(FToImageFile ? AppendToFile(n) : WriteBlock(n))) return;
      FSectorsWritten += n / 2048;
    }
    if (FBurner.StopRequested()) {
      Stop(AbortedText);
      return;
    }
    n = FCache.TakeBlock(FBuffer);
    if (Failed()) return;
  }
}

void TThWrite::CloseDisc()
{
  TDiscBurner& b = FBurner;
  ReleaseAfterCommand = true;
  // Nothing reached the drive: there is nothing to flush or close.
  if (Failed() && FSectorsWritten == 0) return;
  uint32_t total = 0, free = 0;
  if (FDiscType != dtDVDRAM) b.ReadBufferCapacity(total, free);
  const auto finalizing = [&b] {
    if (!b.OnFinalizingTrack) return;
    if (b.Dispatcher)
      b.Dispatcher->Post([&b] { b.OnFinalizingTrack(&b); });
    else
      b.OnFinalizingTrack(&b);
  };
  if (IsDVDMinusType(FDiscType)) {
    // The drive closes the session once the reserved track is full; a part of it can only
    // stay open.
    if (Failed()) return;
    finalizing();
    if (b.DvdRwQuirk) b.PostDebugMessage(">>> WRITING LEAD-OUT (THIS CAN TAKE APPROXIMATELY 15-20 MINUTES)", 1);
    b.SynchronizeCache(1800000, true);
    b.DeviceFreeBufferSize = b.DeviceBufferSize;
    // The lead-out takes up to the 30 minutes of the cache flush; a drive that never answers
    // again does not hold the write forever, and its disc is no finished disc.
    bool ready = false;
    for (int waited = 0; !(ready = b.RefreshDiscInformation()) && !MediumGone(b) && waited < 1800; ++waited) {
      b.DeviceFreeBufferSize -= b.DeviceBufferSize / 960;
      b.Sleep(1000);
    }
    if (!ready) WaitFailed();
  } else {
    finalizing();
    if (!b.SynchronizeCache(120000, false)) b.SynchronizeCache(120000, true);
    // A drive still busy with its cache after the wait would not close the session either.
    if (!b.WaitUnitReady(1800000, 2000)) WaitFailed();
  }
  if (FDiscType != dtDVDRAM) b.ReadBufferCapacity(total, free);
  if (Failed()) return;
  b.SetWriteParameters(b.TestWrite, false, FDiscType);
  const bool close = FDiscType == dtDVDPlusRW ? BackgroundFormatRunning() : b.FinalizeTrack;
  if (b.TestWrite || FDiscType == dtDVDRAM || IsDVDMinusType(FDiscType) || !close) return;
  b.SetWriteParameters(b.TestWrite, b.UnderrunProtection, FDiscType);
  bool closed = false;
  for (int tries = 0; tries < 1000; ++tries) {
    closed = b.CloseTrackSession(false, CloseImmediate);
    if (closed) break;
    if (!DriveBusy(b)) {
      closed = b.CloseTrackSession(false, CloseImmediate);
      break;
    }
    b.Sleep(1000);
  }
  // An open session leaves a disc other drives cannot read: that is no "CD created."
  if (!closed) WaitFailed();
  // Begun with Immed, the close has ended only once the drive is ready again.
  if (!b.WaitUnitReady(240000, 5000)) WaitFailed();
  b.LoadEjectMedium(false);
  b.PreventAllowRemoval(true);
  if (FDiscType != dtDVDR && FDiscType != dtDVDRAM && FDiscType != dtDVDRW && FDiscType != dtDVDPlusRW) b.RewindUnit();
}

void TThWrite::WaitFailed()
{
  if (!Failed()) FCache.SetErrorText(FBurner.StopRequested() ? AbortedText : "WRITER ERROR [" + FBurner.LastError + "]");
}

void TThWrite::Complete()
{
  TDiscBurner& b = FBurner;
  if (FFile >= 0) {
    // A full disk may only show when the data reaches it.
    const auto failed = [this, &b] { Stop("CAN'T WRITE FILE \"" + b.ISOFileName + "\" [" + std::strerror(errno) + "]"); };
    if (!Failed() && !FlushToDisk(FFile)) failed();
    if (::close(FFile) != 0 && !Failed()) failed();
    FFile = -1;
    // A stop that came while the image was flushed still keeps the old image.
    if (!Failed() && b.StopRequested()) Stop(AbortedText);
    if (!Failed() && !RenameOver(FPartFile, b.ISOFileName)) failed();
    if (Failed()) UnlinkFile(FPartFile);
  }
  if (ASPILayerName == "PTASPI32") ReloadASPI();
  FCache.RequestStop();
  FCache.Join();
  const std::string error = FCache.ErrorText();
  // Set and cleared where the handler runs, so that only that thread touches it.
  const auto done = [&b, error, file = FCache.CurrentFile()] {
    b.FCurrentFile = file;
    if (b.OnWriteDone) b.OnWriteDone(&b, error);
    b.FCurrentFile.clear();
  };
  if (b.Dispatcher) {
    std::promise<void> handled;
    b.Dispatcher->Post([&] {
      done();
      handled.set_value();
    });
    handled.get_future().wait();
  } else {
    done();
  }
}

} // namespace pv
