#include "burner/readcache.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "burner/pipelinepriority.h"
#include "platform/ospath.h"

namespace pv {

namespace {

const char* const LayoutMismatchText = "IMAGE LAYOUT DOES NOT MATCH ITS FILES";

// Closes the source file on every path out of a read.
struct TFileHandle {
  int Fd;
  ~TFileHandle() { if (Fd >= 0) ::close(Fd); }
};

} // namespace

TCacheThread::TCacheThread(const TIsoImage& Image, int32_t CacheSize, bool WritePostGap, int64_t ImageSize,
                           std::vector<uint8_t>& Header)
    : FImage(Image),
      FHeader(Header),
      FSlots(CacheSize / 65536),
      FImageSize(ImageSize),
      FPadToMinimum(WritePostGap && ImageSize < MinimumImageBytes),
      FRemaining(ImageSize),
      FThread([this] { Execute(); })
{
}

TCacheThread::~TCacheThread()
{
  RequestStop();
  Join();
}

void TCacheThread::Join()
{
  if (FThread.joinable()) FThread.join();
}

void TCacheThread::RequestStop()
{
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FChanged.notify_all();
}

std::string TCacheThread::ErrorText() const
{
  std::lock_guard lock(FLock);
  return FErrorText;
}

void TCacheThread::SetErrorText(const std::string& Text)
{
  std::lock_guard lock(FLock);
  if (FErrorText.empty()) FErrorText = Text;
}

size_t TCacheThread::QueuedBlocks() const
{
  std::lock_guard lock(FLock);
  return FBlocks.size();
}

int64_t TCacheThread::TimesRunDry() const
{
  std::lock_guard lock(FLock);
  return FTimesRunDry;
}

std::string TCacheThread::CurrentFile() const
{
  std::lock_guard lock(FLock);
  return FCurrentFile;
}

bool TCacheThread::WaitPrimed()
{
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [this] { return FReady || FFinished; });
  return FReady;
}

int32_t TCacheThread::TakeBlock(TCacheBlock& Buffer)
{
  std::unique_lock lock(FLock);
  if (FRemaining == 0 && FFinished) return 0;
  if (FBlocks.empty()) {
    if (!FFinished) ++FTimesRunDry;
    // Wait for a few blocks at once rather than taking turns with the reader block by block.
    FChanged.wait_for(lock, std::chrono::milliseconds(50),
                      [this] { return FBlocks.size() >= WakeBlocks() || FAllQueued || FFinished || FStop; });
    if (FBlocks.empty()) return FFinished ? 0 : -1;
  }
  if (FStop) return 0;
  std::swap(Buffer, FBlocks.front());
  if (FBlocks.front().Data) FSpare.push_back(std::move(FBlocks.front().Data));
  FBlocks.pop_front();
  FQueued -= Buffer.Length;
  FRemaining -= Buffer.Length;
  const bool wake = FBlocks.size() == static_cast<size_t>(FSlots / 2) || FRemaining == 0;
  lock.unlock();
  if (wake) FChanged.notify_all();
  return Buffer.Length;
}

TCacheBlock TCacheThread::NewBlock()
{
  TCacheBlock block;
  {
    std::lock_guard lock(FLock);
    if (!FSpare.empty()) {
      block.Data = std::move(FSpare.back());
      FSpare.pop_back();
    }
  }
  // Filled before use, so the memory is not cleared first.
  if (!block.Data) block.Data.reset(new uint8_t[CacheBlockSize]);
  return block;
}

bool TCacheThread::Append(TCacheBlock&& Block, bool Force)
{
  std::unique_lock lock(FLock);
  // More data than the image has room for: its sector numbers do not match its files.
  if (Block.Length > FRemaining - FQueued) {
    if (FErrorText.empty()) FErrorText = LayoutMismatchText;
    FFinished = true;
    lock.unlock();
    FChanged.notify_all();
    return false;
  }
  FQueued += Block.Length;
  FBlocks.push_back(std::move(Block));
  // Only a writer that found the cache empty waits, for this many blocks.
  if (FBlocks.size() == WakeBlocks()) FChanged.notify_all();
  AdjustPriority(FBlocks.size());
  if (Force) return !FStop;
  if (FBlocks.size() + 1 >= static_cast<size_t>(FSlots)) {
    // Full: the writer may start; wait at the lowest priority until the writer has taken
    // half of the cache, so that the two threads do not take turns block by block.
    if (FWriterRaised && FPriorityBand != tpIdle) SetCurrentThreadPriority(tpIdle), FPriorityBand = tpIdle;
    FReady = true;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FBlocks.size() <= static_cast<size_t>(FSlots / 2) || FStop; });
  }
  return !FStop;
}

void TCacheThread::AdjustPriority(size_t Blocks)
{
  // A reader lowered beside a writer that could not be raised loses the processor to any busy
  // program, and without privileges it could never come back up: the drive would run dry.
  const int band = !FWriterRaised || Blocks < static_cast<size_t>(FSlots / 4) ? tpNormal
                   : Blocks < static_cast<size_t>(FSlots / 2) ? tpBelowNormal
                                                              : tpLowest;
  if (band != FPriorityBand) {
    SetCurrentThreadPriority(static_cast<TThreadPriority>(band));
    FPriorityBand = band;
  }
}

void TCacheThread::Fail(const std::string& Text)
{
  {
    std::lock_guard lock(FLock);
    if (FErrorText.empty()) FErrorText = Text;
    FFinished = true;
  }
  FChanged.notify_all();
}

// Reads the entry's data into blocks, each file starting on a sector boundary. False when
// the thread must end (stop or failure).
bool TCacheThread::ReadFile(const TFEntry& Entry, TCacheBlock& Block)
{
  const std::string& path = Entry.SourcePath;
  {
    std::lock_guard lock(FLock);
    FCurrentFile = path;
  }
  TFileHandle file{OpenForReading(path)};
  const int64_t size = file.Fd < 0 ? -1 : OpenFileSize(file.Fd);
  if (size < 0) {
    Fail("CAN'T OPEN FILE \"" + path + "\" OR FILE IS IN USES BY OTHER SOFTWARE");
    return false;
  }
  const std::string changed = "FILE \"" + path + "\" HAS CHANGED SIZE SINCE IT WAS ADDED";
  if (size != Entry.ISOLength) {
    Fail(changed);
    return false;
  }
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(file.Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  int64_t left = Entry.ISOLength;
  while (left > 0) {
    if (!Block.Data) Block = NewBlock();
    const auto chunk = static_cast<int32_t>(std::min<int64_t>(CacheBlockSize - Block.Length, left));
    uint8_t* at = Block.Data.get() + Block.Length;
    for (int32_t done = 0; done < chunk;) {
      const ssize_t got = ::read(file.Fd, at + done, static_cast<size_t>(chunk - done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        Fail(got == 0 ? changed : "CAN'T READ FILE \"" + path + "\" [" + std::strerror(errno) + "]");
        return false;
      }
      done += static_cast<int32_t>(got);
    }
    const auto used = static_cast<int32_t>(SectorsFor(chunk) * SectorSize);
    std::memset(at + chunk, 0, static_cast<size_t>(used - chunk));
    Block.Length += used;
    left -= chunk;
    if (FStop) return false;
    if (Block.Length == CacheBlockSize && !Append(std::move(Block))) return false;
  }
  return true;
}

void TCacheThread::Execute()
{
  bool stopped = false;
  for (size_t at = 0; at < FHeader.size() && !stopped; at += CacheBlockSize) {
    TCacheBlock block = NewBlock();
    block.Length = static_cast<int32_t>(std::min<size_t>(CacheBlockSize, FHeader.size() - at));
    std::memcpy(block.Data.get(), FHeader.data() + at, static_cast<size_t>(block.Length));
    stopped = !Append(std::move(block));
  }
  std::vector<uint8_t>().swap(FHeader);

  TCacheBlock block;
  for (const auto& dir : FImage.Directories()) {
    for (const TFEntry* entry : dir->Entries) {
      if (stopped || FFinished) break;
      if (entry->Directory || entry->SourcePath.empty() || entry->ISOLength == 0) continue;
      stopped = !ReadFile(*entry, block);
    }
  }
  if (FFinished) return;  // a file failed
  if (!stopped && block.Data) stopped = !Append(std::move(block));
  if (!stopped && FPadToMinimum) {
    int64_t pad = MinimumImageBytes - FImageSize;
    {
      std::lock_guard lock(FLock);
      FRemaining += pad;
    }
    while (pad > 0 && !stopped) {
      TCacheBlock padding = NewBlock();
      padding.Length = static_cast<int32_t>(std::min<int64_t>(pad, CacheBlockSize));
      std::memset(padding.Data.get(), 0xFF, static_cast<size_t>(padding.Length));
      pad -= padding.Length;
      stopped = !Append(std::move(padding), true);
    }
  }

  std::unique_lock lock(FLock);
  // Less data than the image size: the writer would wait for bytes that never come.
  if (!stopped && FRemaining != FQueued) {
    if (FErrorText.empty()) FErrorText = LayoutMismatchText;
    FFinished = true;
    lock.unlock();
    FChanged.notify_all();
    return;
  }
  FReady = true;
  FAllQueued = true;
  FChanged.notify_all();
  FChanged.wait(lock, [this] { return FRemaining == 0 || FStop; });
  if (FRemaining != 0) {
    FBlocks.clear();
    FQueued = 0;
    if (FErrorText.empty()) FErrorText = "OPERATION ABORTED BY USER";
  }
  FFinished = true;
  lock.unlock();
  FChanged.notify_all();
}

} // namespace pv
