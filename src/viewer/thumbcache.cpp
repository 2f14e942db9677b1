#include "viewer/thumbcache.h"

#include <algorithm>
#include <exception>

#include "imaging/jpegfile.h"
#include "imaging/resample.h"
#include "platform/files.h"
#include "viewer/disc.h"

namespace pv::viewer {

TThumbCache::TThumbCache(TImageSize box, std::size_t budgetBytes) : FBox(box), FBudget(budgetBytes) {}

const TBitmap32& TThumbCache::Get(const std::string& rootDir, std::string_view imageFile)
{
  // Photos of the same bare name share one thumbnail file.
  const std::string key(BareName(imageFile));
  if (const auto found = FEntries.find(key); found != FEntries.end()) {
    FAges.splice(FAges.begin(), FAges, found->second.Age);
    return found->second.Thumb;
  }
  TBitmap32 thumb;
  if (const std::string path = DiscThumbPath(rootDir, imageFile); !path.empty()) {
    ++FDecodes;
    try {
      LoadJpeg(path, thumb, FBox, MaxThumbPixels);
      // A real one (120 x 90) stays as it is.
      thumb = ShrunkToFit(std::move(thumb), FBox.Width, FBox.Height, sfLinear);
    } catch (const std::exception&) {
      // Remembered empty: one bad thumbnail must not hide the rest, nor be read at every paint.
      thumb = TBitmap32();
    }
  }
  const std::size_t bytes = Bytes(thumb);
  while (!FAges.empty() && FBytes + bytes > FBudget) {
    const auto oldest = FEntries.find(FAges.back());
    FBytes -= Bytes(oldest->second.Thumb);
    FEntries.erase(oldest);
    FAges.pop_back();
  }
  FAges.push_front(key);
  FBytes += bytes;
  FPeakBytes = std::max(FPeakBytes, FBytes);
  TEntry& entry = FEntries[key];
  entry.Thumb = std::move(thumb);
  entry.Age = FAges.begin();
  return entry.Thumb;
}

void TThumbCache::Clear()
{
  FEntries.clear();
  FAges.clear();
  FBytes = 0;
}

} // namespace pv::viewer
