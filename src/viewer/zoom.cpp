/*
 * Converts between track bar positions and scales on a logarithmic axis, and picks the scale for
 * each fit mode.
 */
#include "viewer/zoom.h"

#include <algorithm>
#include <cmath>

namespace pv::viewer {

float ZoomScale(int position) { return std::pow(10.0f, float(position) / 100.0f); }

int ZoomPosition(float scale)
{
  // Written as a negation so that NaN ends here too, along with zero and negative scales that have
  // no usable logarithm.
  if (!(scale > 0.0f)) return MinZoomPosition;
  // Scale 2 gives 30.1, so position 30, which ZoomScale turns back into about 1.995.
  const double position = std::round(std::log10(double(scale)) * 100.0);
  return int(std::clamp(position, double(MinZoomPosition), double(MaxZoomPosition)));
}

float FitScale(int viewExtent, int imageExtent)
{
  if (viewExtent <= 0 || imageExtent <= viewExtent) return 1.0f;
  return float(viewExtent) / float(imageExtent);
}

float FitModeScale(TImageFit fit, QSize sideRoom, QSize wholeRoom, QSize picture)
{
  switch (fit) {
  case ifFitWidth: return FitScale(sideRoom.width(), picture.width());
  case ifFitHeight: return FitScale(sideRoom.height(), picture.height());
  case ifFitWindow: return WholePictureScale(wholeRoom.width(), wholeRoom.height(), picture.width(), picture.height());
  default: return 1.0f;
  }
}

} // namespace pv::viewer
