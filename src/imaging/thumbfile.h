// The organizer's thumbnail file for a photo.
#pragma once

#include "imaging/bitmap32.h"
#include "imaging/jpegfile.h"
#include "imaging/thumbnailer.h"

#include <cstdint>
#include <string>

namespace pv {

struct TThumbSizes {
  std::int32_t ImageSize = 0;  // bytes of the photo's image file
  std::int32_t ThumbSize = 0;  // bytes of its thumbnail file
};

// The thumbnailer with the organizer's fixed settings: 120 x 90 box, white, clipped to the
// photo, 8-pixel grey shadow, 5-ring bevel at contrast 30, B-spline resampling, alpha blend.
TThumbnailer OrganizerThumbnailer();

// Renders workImage with the organizer's settings into thumbDir/name as a JPEG at quality, and
// returns the sizes of imageDir/name and of the new thumbnail. name may carry a folder; only
// its part after the last "\" or "/" is used. Throws EImageError naming the file when the
// image file cannot be measured or the thumbnail cannot be written.
TThumbSizes MakeThumbnailFile(const TBitmap32& workImage, const std::string& name, const std::string& imageDir,
                              const std::string& thumbDir, int quality = ThumbnailQuality);

} // namespace pv
