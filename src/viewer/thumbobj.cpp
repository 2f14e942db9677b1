/*
 * Looks up the path of the entry's thumbnail once, at construction; the thumbnail itself is not
 * read here.
 */
#include "viewer/thumbobj.h"

#include "viewer/disc.h"

namespace pv::viewer {

TThumbObj::TThumbObj(const TPhoto* photo, const std::string& rootDir, const std::string& fileName, TThumbCache& cache)
    : FPhoto(photo), FThumbPath(DiscThumbPath(rootDir, fileName)), FFileName(fileName), FCache(cache)
{
}

} // namespace pv::viewer
