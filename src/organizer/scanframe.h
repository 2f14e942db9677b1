#pragma once
// Turns the bytes a scanner delivers for one frame into pixels of a TBitmap32. The frame's
// description comes from the device too, so every size is checked before it is trusted.
#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/bitmap32.h"

namespace pv {

enum class TScanChannels { Gray, Rgb, Red, Green, Blue };

struct TScanFrame {
  TScanChannels Channels = TScanChannels::Gray;
  int BytesPerLine = 0;
  int PixelsPerLine = 0;
  int Lines = -1;  // -1 when the device did not know in advance
  int Depth = 8;   // bits per sample: 1, 8 or 16
};

// Bytes of one frame worth reading at most; 0 when the description is unusable.
std::size_t ScanFrameLimit(const TScanFrame& frame);

// Stores the frame's complete lines into image: a Gray or Rgb frame (or the first of separate
// Red, Green and Blue frames) sizes it, a later colour frame fills its channel. Depth 1 shows
// a set bit as black; 16-bit samples keep their high byte. False with error set when the
// description or the bytes do not make a picture.
bool StoreScanFrame(const TScanFrame& frame, std::string_view bytes, bool first, TBitmap32& image,
                    std::string& error);

} // namespace pv
