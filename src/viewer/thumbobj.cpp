#include "viewer/thumbobj.h"

#include <exception>

#include "imaging/jpegfile.h"
#include "viewer/disc.h"

namespace pv::viewer {

TThumbObj::TThumbObj(const TPhoto* photo, const std::string& rootDir, const std::string& fileName)
    : FPhoto(photo), FFileName(fileName)
{
  const std::string path = DiscThumbPath(rootDir, fileName);
  if (path.empty()) return;
  try {
    FThumb = LoadJpeg(path, MaxThumbPixels);
  } catch (const std::exception&) {
    // An empty entry: one bad thumbnail must not hide the rest of the album.
  }
}

} // namespace pv::viewer
