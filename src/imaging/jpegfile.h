// JPEG files through libjpeg: any JPEG libjpeg reads comes in as an opaque TBitmap32; a
// TBitmap32 goes out as a 24-bit baseline JPEG. Failures throw EImageError naming the file.
#pragma once

#include "imaging/bitmap32.h"
#include "imaging/jpegsegments.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pv {

// Quality of thumbnail files (the library's default), independent of the user's setting.
inline constexpr int ThumbnailQuality = 90;

// Pixels come out upright: the EXIF orientation, if any, is applied.
// Images with more pixels than maxPixels are refused before their buffer is allocated.
TBitmap32 LoadJpeg(const std::string& fileName, std::int64_t maxPixels = MaxBitmapPixels);
// Same for bytes already in memory; name only labels the errors.
TBitmap32 LoadJpegFromMemory(const void* data, std::size_t size, const std::string& name,
                             std::int64_t maxPixels = MaxBitmapPixels);

// Writes bitmap (alpha ignored) at the quality given by the low 8 bits of quality, clamped by
// libjpeg to 1..100, with the metadata segments keep. The file is written beside its target
// and renamed over it, so an existing file is either replaced whole or left as it was.
void SaveJpeg(const TBitmap32& bitmap, const std::string& fileName, int quality, const TJpegSegments& keep = {});

// Writes finished JPEG bytes the same way; a read-only target is refused.
void WriteJpegFile(const std::string& fileName, std::string_view bytes);

} // namespace pv
