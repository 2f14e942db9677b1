// The XMP packet of a photo (the contents of its XMP APP1 segment): the few properties that
// state how the pixels stand, set to what an edited photo holds. The packet is patched as
// text, so every other byte stays.
#pragma once

#include <string>
#include <string_view>

namespace pv {

// True for the payload of an APP1 segment that holds XMP.
bool IsXmpPayload(std::string_view payload);

// For pixels already turned upright: tiff:Orientation, where the packet states it, becomes 1.
void MakeXmpUpright(std::string& payload);

// The picture's size where the packet states it (exif:PixelXDimension and PixelYDimension,
// tiff:ImageWidth and ImageLength).
void SetXmpPixelSize(std::string& payload, int width, int height);

} // namespace pv
