#pragma once
// One entry of the viewer's thumbnail list: a photo of the album and its decoded thumbnail.
#include <cstdint>
#include <string>

#include "imaging/bitmap32.h"
#include "model/photo.h"

namespace pv::viewer {

// Thumbnails are small; a thumbnail file claiming more pixels than this is not decoded.
inline constexpr std::int64_t MaxThumbPixels = std::int64_t(4) << 20;

class TThumbObj {
public:
  // Loads rootDir/Thumbs/fileName. A missing or unreadable thumbnail leaves Thumb() empty: the
  // photo stays in the list and its image can still be shown.
  TThumbObj(const TPhoto* photo, const std::string& rootDir, const std::string& fileName);

  const TPhoto* Photo() const { return FPhoto; }
  const TBitmap32& Thumb() const { return FThumb; }
  const std::string& FileName() const { return FFileName; }

private:
  const TPhoto* FPhoto;
  TBitmap32 FThumb;
  std::string FFileName;
};

} // namespace pv::viewer
