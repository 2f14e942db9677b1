#pragma once
// The zoom track bar's positions: scale = 10^(position / 100), so -100..100 spans 0.1..10.
#include <QSize>

#include "widgets/imagefit.h"

namespace pv::viewer {

// The viewer's windows set the view's scale themselves; with this fit the view keeps it.
inline constexpr TImageFit ifKeepScale = static_cast<TImageFit>(0xFF);

inline constexpr int MinZoomPosition = -100;
inline constexpr int MaxZoomPosition = 100;

float ZoomScale(int position);
// log10(scale) * 100, rounded and limited to the track bar's range.
int ZoomPosition(float scale);

// Scale that fits an image extent into the room the view has for it. An image that fits already
// keeps its own size rather than being enlarged or shrunk.
float FitScale(int viewExtent, int imageExtent);

// The scale of a picture in a fit mode, never enlarging it. sideRoom is the room a fitted side
// has (TImageView::FitArea), wholeRoom the room of a whole picture (the inside of the frame).
float FitModeScale(TImageFit fit, QSize sideRoom, QSize wholeRoom, QSize picture);

} // namespace pv::viewer
