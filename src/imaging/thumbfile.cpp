/*
 * Measures a photo's image file, renders its thumbnail with one fixed set of settings and saves
 * that as a JPEG under the same stored name in another folder. Both sizes come back as signed
 * 32-bit byte counts, and a file whose size cannot be read or does not fit raises EImageError.
 */
#include "imaging/thumbfile.h"

#include "imaging/imageerror.h"
#include "imaging/thumbnailer.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/files.h"
#include "platform/ospath.h"

namespace pv {

namespace {

std::int32_t FileSize(const std::string& path)
{
  TFileStatus status;
  if (!FileStatusOf(path, status)) throw EImageError(path, std::strerror(errno));
  if (status.Size > std::numeric_limits<std::int32_t>::max()) throw EImageError(path, "file is larger than 2 GiB");
  return std::int32_t(status.Size);
}

}  // namespace

TThumbnailer OrganizerThumbnailer()
{
  TThumbnailer t;
  t.Color = 0xFFFFFF;
  t.Width = 120;
  t.Height = 90;
  t.Mode = tmClip;
  t.AutoOrientation = false;
  t.BevelWidth = 5;
  t.BevelContrast = 30;
  t.BevelColorLight = 0xFFFFFF;
  t.BevelColorDark = 0;
  t.StretchFilter = sfSpline;
  t.DrawMode = dmBlend;
  // The offset is added to the canvas on both axes, so a thumbnail measures at most 128 x 98
  // pixels.
  t.ShadowOffset = 8;
  t.ShadowColor = 0x808080;
  return t;
}

TThumbSizes MakeThumbnailFile(const TBitmap32& workImage, const std::string& name, const std::string& imageDir,
                              const std::string& thumbDir, int quality)
{
  const std::string imagePath = JoinStoredName(imageDir, name);
  const std::string thumbPath = JoinStoredName(thumbDir, name);
  if (imagePath.empty()) throw EImageError(name, "not a plain file name");
  TThumbSizes sizes;
  // Done before rendering, so a photo that cannot be measured throws before any thumbnail is
  // written.
  sizes.ImageSize = FileSize(imagePath);

  TBitmap32 thumb;
  OrganizerThumbnailer().MakeThumbnail(workImage, thumb);
  SaveJpeg(thumb, thumbPath, quality);
  sizes.ThumbSize = FileSize(thumbPath);
  return sizes;
}

} // namespace pv
