// Thumbnails: a photo scaled into a box, on a background, with a soft drop shadow and a
// translucent bevel.
#pragma once

#include "imaging/bitmap32.h"
#include "imaging/resample.h"

#include <functional>

namespace pv {

enum TThumbMode {
  tmCenter,   // whole source fitted and centred in a box of exactly Width x Height
  tmClip,     // as tmCenter, but the result shrinks to the fitted image, placed top left
  tmStretch,  // whole source stretched over the box, aspect ratio ignored
  tmCrop,     // largest centred part of the source with the box's aspect ratio fills the box
};

enum TDrawMode {
  dmOpaque,  // source pixels replace the background
  dmBlend,   // source pixels are blended over the background by their own alpha
  dmCustom,  // OnPixelCombine decides
};

// Returns the combined pixel of a source pixel drawn onto a background pixel.
using TPixelCombine = std::function<TColor32(TColor32 source, TColor32 background)>;

class TThumbnailer {
public:
  int Width = 0;  // box size, shadow not included
  int Height = 0;
  TColor Color = 0;  // background
  TThumbMode Mode = tmCenter;
  bool AutoOrientation = false;  // swap Width and Height when the source's orientation differs
  int BevelWidth = 0;            // bevel rings inside the image; 0 for none
  int BevelContrast = 0;         // percent; positive raises, negative sinks, 0 for none
  int ShadowOffset = 0;          // 0 for no shadow
  TColor ShadowColor = 0;
  TColor BevelColorLight = 0xFFFFFF;
  TColor BevelColorDark = 0;
  TStretchFilter StretchFilter = sfNearest;
  TDrawMode DrawMode = dmOpaque;
  TPixelCombine OnPixelCombine;

  // Renders source into dest, which is resized as needed. Always returns true. Throws
  // std::invalid_argument for an empty source or a box without area.
  bool MakeThumbnail(const TBitmap32& source, TBitmap32& dest) const;
};

// Draws bevelWidth one-pixel rings inside the rectangle (right and bottom exclusive), blending
// the light colour on the top and left and the dark one on the bottom and right for a positive
// contrast, the other way round for a negative one. The horizontal lines own the corners.
void DrawBevel(TBitmap32& bitmap, int left, int top, int right, int bottom, int bevelWidth, int contrast,
               TColor lightColor, TColor darkColor);

} // namespace pv
