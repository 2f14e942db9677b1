/*
 * Takes the tighter of both ratios, capped at 1: 1600 x 900 in 800 x 600 gives 0.5.
 */
#include "widgets/imagefit.h"

#include <algorithm>

namespace pv {

float WholePictureScale(int roomWidth, int roomHeight, int pictureWidth, int pictureHeight)
{
  if (roomWidth <= 0 || roomHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return 1.0f;
  return std::min({1.0f, float(roomWidth) / float(pictureWidth), float(roomHeight) / float(pictureHeight)});
}

} // namespace pv
