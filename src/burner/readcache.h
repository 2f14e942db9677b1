#pragma once
// TCacheThread: the read-ahead thread of a write. It queues the image header and then every
// file of the layout, in image order, as blocks of up to 31 sectors, and pads a short image
// with FFh bytes. The write thread takes the blocks in order with TakeBlock.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "iso/isoimage.h"

namespace pv {

constexpr int32_t CacheBlockSize = 31 * 2048;
constexpr int64_t MinimumImageBytes = MinimumImageSectors * SectorSize;

// Up to CacheBlockSize bytes of image data.
struct TCacheBlock {
  std::unique_ptr<uint8_t[]> Data;
  int32_t Length = 0;
};

class TCacheThread {
 public:
  // Starts at once. Header is consumed; Image must not change until the thread has ended.
  TCacheThread(const TIsoImage& Image, int32_t CacheSize, bool WritePostGap, int64_t ImageSize,
               std::vector<uint8_t>& Header);
  ~TCacheThread();  // stops the thread and waits for it
  TCacheThread(const TCacheThread&) = delete;
  TCacheThread& operator=(const TCacheThread&) = delete;

  // Moves the oldest block into Buffer: its byte count; 0 when no more data will come;
  // -1 when no block is ready yet (after a short wait). Buffer's old memory is reused.
  int32_t TakeBlock(TCacheBlock& Buffer);
  void RequestStop();
  // Waits until the writer may start (true) or the thread failed before that (false).
  bool WaitPrimed();
  void Join();

  // The cache is full at Slots - 1 blocks.
  int32_t Slots() const { return FSlots; }
  size_t QueuedBlocks() const;
  // How often the writer found the cache empty while data was still to come.
  int64_t TimesRunDry() const;
  std::string ErrorText() const;
  // The writer runs above normal priority: from now on a full cache may lower the reader.
  void WriterRaised() { FWriterRaised = true; }
  // Sets the error that ends the write, unless one is already set.
  void SetErrorText(const std::string& Text);
  std::string CurrentFile() const;

 private:
  void Execute();
  // Appends a block; waits while the cache is full unless Force. False when a stop came.
  bool Append(TCacheBlock&& Block, bool Force = false);
  bool ReadFile(const TFEntry& Entry, TCacheBlock& Block);
  TCacheBlock NewBlock();
  void Fail(const std::string& Text);
  void AdjustPriority(size_t Blocks);
  size_t WakeBlocks() const { return static_cast<size_t>(std::max(1, FSlots / 8)); }

  const TIsoImage& FImage;
  std::vector<uint8_t>& FHeader;
  const int32_t FSlots;
  const int64_t FImageSize;
  const bool FPadToMinimum;

  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TCacheBlock> FBlocks;
  std::vector<std::unique_ptr<uint8_t[]>> FSpare;  // memory of blocks the writer has taken
  int64_t FQueued = 0;
  int64_t FRemaining = 0;
  int64_t FTimesRunDry = 0;
  std::string FErrorText;
  std::string FCurrentFile;
  std::atomic<bool> FReady{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FStop{false};
  std::atomic<bool> FWriterRaised{false};
  bool FAllQueued = false;  // under the lock
  int FPriorityBand = -1;
  std::thread FThread;
};

} // namespace pv
