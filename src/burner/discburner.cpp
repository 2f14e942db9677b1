/*
 * Builds the image header for a disc or an image file, then starts a write that runs on its own
 * thread. BuildFileSystem has to come first, because the write sends the header and sector range
 * of the built image. Both public starts meet in StartWrite, which turns down unsuitable writes,
 * fills a read-ahead cache and hands it to the write thread. Failures up to that point reach
 * OnWriteDone on the calling thread.
 */
#include "burner/discburner.h"

#include "burner/readcache.h"
#include "burner/writethread.h"

namespace pv {

TDiscBurner::TDiscBurner()
{
  WritePostGap = true;
  JolietFileSystem = true;
  FinalizeTrack = true;
  UnderrunProtection = true;
  OnLayoutLog = [this](const std::string& Text, uint8_t Level) {
    if (DoDebug) PostDebugMessage(Text, Level);
  };
}

TDiscBurner::~TDiscBurner()
{
  // Waits for the write to end without asking it to stop; destroying a joinable std::thread would
  // terminate the program.
  if (FWriteThread.joinable()) FWriteThread.join();
}

void TDiscBurner::SetCacheSize(int32_t Value)
{
  // 3,000,000 gives 1464 sectors, or 2,998,272 bytes.
  FCacheSize = Value < 2097152 ? 2097152 : Value / 2048 * 2048;
}

bool TDiscBurner::BuildFileSystem(bool ToImageFile)
{
  uint32_t start = 0;
  if (!ToImageFile) {
    const TDiscType type = GetDiscType();
    CurrentDiscType = type;
    if (type != dtDVDR && type != dtDVDRAM && type != dtDVDRW && type != dtDVDPlusRW) {
      WaitUnitReady(10000, 500);
      const bool finalize = FinalizeDisc;
      // Set only while the write parameters are sent; the caller's choice is restored right after.
      FinalizeDisc = true;
      SetWriteParameters(TestWrite, UnderrunProtection, type);
      FinalizeDisc = finalize;
      WaitUnitReady(10000, 500);
      if (ReadTrackInformation(255))
        start = TrackInfo.NextWritableAddress;
      else
        PostDebugMessage(">>> ERROR GETTING NEXT WRITABLE ADDRESS", 0);
      // A negative address read as unsigned lands here: -150 becomes 4294967146.
      if (start > 0xF0000000u) {
        PostDebugMessage(">>> ERROR GETTING NEXT WRITABLE ADDRESS # 2", 0);
        start = 0;
      }
    }
  }
  BuildHeader(start);
  return true;
}

int64_t TDiscBurner::CacheRunsDry() const
{
  // The cache is kept after its write, so the count stays readable until the next start.
  return FCache ? FCache->TimesRunDry() : 0;
}

bool TDiscBurner::StartDiscWrite()
{
  return StartWrite(false);
}

std::string TDiscBurner::UnfinishedSessionText()
{
  const TDiscType type = GetDiscType();
  // Rewritable DVDs are written in place: a new image replaces whatever an old write left.
  if (type == dtDVDPlusRW || type == dtDVDRAM || !RefreshDiscInformation()) return "";
  // State of the last session: 01b incomplete, 10b reserved or damaged.
  const uint8_t lastSession = (DiscInformation[2] >> 2) & 0x03;
  if (lastSession != 1 && lastSession != 2) return "";
  // With 0x15 in this byte, bits 2-3 give 1, an incomplete session, and bit 4 marks the disc
  // erasable.
  const bool erasable = DiscInformation[2] & 0x10;
  return std::string("THE DISC HOLDS AN UNFINISHED SESSION OF A WRITE THAT FAILED OR WAS STOPPED: ") +
         (erasable ? "BLANK IT FIRST" : "IT TAKES NO FURTHER WRITE, USE ANOTHER DISC");
}

bool TDiscBurner::StartImageFileWrite(const std::string& FileName)
{
  ISOFileName = FileName;
  return StartWrite(true);
}

bool TDiscBurner::StartWrite(bool ToImageFile)
{
  // The previous thread uses FCache by reference, so it must end before the cache is replaced.
  if (FWriteThread.joinable()) FWriteThread.join();
  // Nothing is sent when the image would lack a file or a test would really write.
  std::string refusal = LeftOutText();
  if (refusal.empty() && !ToImageFile) refusal = UnfinishedSessionText();
  if (refusal.empty() && !ToImageFile && TestWrite) {
    const TDiscType type = GetDiscType();
    if (!CanTestWrite(type)) refusal = "TEST WRITE NOT POSSIBLE ON " + std::string(DiscTypeName(type)) + " IN THIS DRIVE";
  }
  if (!refusal.empty()) {
    if (OnWriteDone) OnWriteDone(this, refusal);
    return false;
  }
  FCache.reset();
  // Cleared here rather than by the write thread, so that a stop asked for while the cache
  // fills is not lost.
  FStopRequested = false;
  FBytesWritten = 0;
  const int64_t imageBytes = (EndSector - StartSector) * SectorSize;
  FCache = std::make_unique<TCacheThread>(*this, FCacheSize, WritePostGap, imageBytes, HeaderStream);
  if (!FCache->WaitPrimed()) {
    // Kept through the callback so that the handler can name the file being read.
    FCurrentFile = FCache->CurrentFile();
    const std::string error = FCache->ErrorText();
    FCache.reset();
    if (OnWriteDone) OnWriteDone(this, error);
    FCurrentFile.clear();
    return false;
  }
  FWriteThread = std::thread([this, ToImageFile] { TThWrite(*this, *FCache, ToImageFile).Execute(); });
  return true;
}

} // namespace pv
