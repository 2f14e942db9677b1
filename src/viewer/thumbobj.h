#pragma once
// One entry of the viewer's thumbnail list: a photo of the album and where its thumbnail lies.
// The thumbnail is decoded when the list first draws the entry, through the shared cache.
#include <string>

#include "model/photo.h"
#include "viewer/thumbcache.h"

namespace pv::viewer {

class TThumbObj {
public:
  // The thumbnail is rootDir/Thumbs/fileName; cache must outlive the entry.
  TThumbObj(const TPhoto* photo, const std::string& rootDir, const std::string& fileName, TThumbCache& cache);

  const TPhoto* Photo() const { return FPhoto; }
  // Empty when the thumbnail is missing or unreadable: the photo stays in the list and its
  // image can still be shown.
  const TBitmap32& Thumb() const { return FCache.Get(FThumbPath); }
  const std::string& FileName() const { return FFileName; }

private:
  const TPhoto* FPhoto;
  std::string FThumbPath;
  std::string FFileName;
  TThumbCache& FCache;
};

} // namespace pv::viewer
