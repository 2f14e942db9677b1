#pragma once
// The thumbnails of the disc as the list draws them: each file decoded once, at the size it is
// drawn, however many photos name it, and looked up on the disc only then; the least recently drawn are dropped beyond a budget, so
// memory stays bounded whatever the album list holds.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "imaging/bitmap32.h"
#include "imaging/jpegfile.h"

namespace pv::viewer {

// A thumbnail file claiming more pixels than this is not decoded.
inline constexpr std::int64_t MaxThumbPixels = std::int64_t(4) << 20;

class TThumbCache {
public:
  // box: the largest size a thumbnail is drawn at; budgetBytes: the pixels held at most.
  explicit TThumbCache(TImageSize box, std::size_t budgetBytes = std::size_t(32) << 20);

  // The thumbnail of the photo whose image is imageFile on the disc at rootDir, fitted into the
  // box; empty when it cannot be read. Valid until the next call.
  const TBitmap32& Get(const std::string& rootDir, std::string_view imageFile);
  void Clear();

  int Decodes() const { return FDecodes; }
  std::size_t PeakBytes() const { return FPeakBytes; }

private:
  struct TEntry {
    TBitmap32 Thumb;
    std::list<std::string>::iterator Age;
  };

  std::size_t Bytes(const TBitmap32& thumb) const { return std::size_t(thumb.Width()) * std::size_t(thumb.Height()) * 4; }

  TImageSize FBox;
  std::size_t FBudget;
  std::unordered_map<std::string, TEntry> FEntries;
  std::list<std::string> FAges;  // most recently drawn first
  std::size_t FBytes = 0;
  std::size_t FPeakBytes = 0;
  int FDecodes = 0;
};

} // namespace pv::viewer
