#pragma once
// TThWrite: the write thread. Takes the read-ahead thread's blocks in order and writes them
// with WRITE (10) to the disc, or appends them to the image file; closes the disc afterwards
// and raises OnWriteDone once.
#include <cstdint>
#include <string>

#include "burner/readcache.h"

namespace pv {

class TDiscBurner;

class TThWrite {
 public:
  TThWrite(TDiscBurner& Burner, TCacheThread& Cache, bool ToImageFile);
  void Execute();

 private:
  void PrepareDisc();
  void FormatNewDVDPlusRW();
  // Waits while the drive answers "format in progress"; false, with the write stopped, when it
  // still does after the bound or the user aborts.
  bool WaitWhileFormatting();
  bool BackgroundFormatRunning();
  // The data loop; an early end leaves its error in the cache's ErrorText.
  void WriteData();
  bool WriteBlock(int32_t Length);
  // Creates the new file the image goes into; false after an error.
  bool OpenImageFile();
  bool AppendToFile(int32_t Length);
  void CloseDisc();
  // The drive did not finish what the closing phase waits for: the user's abort cut the wait
  // short, or the drive failed.
  void WaitFailed();
  void Complete();
  void Stop(const std::string& Error);
  bool Failed() const;

  TDiscBurner& FBurner;
  TCacheThread& FCache;
  const bool FToImageFile;
  uint16_t FDiscType = 0;
  int FFile = -1;
  std::string FPartFile;  // the new image, renamed over the target once complete
  int64_t FSectorsWritten = 0;
  int FRetryCountdown = 5;
  TCacheBlock FBuffer;
};

} // namespace pv
