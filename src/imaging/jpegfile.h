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

struct TImageSize {
  int Width = 0, Height = 0;
  bool operator==(const TImageSize&) const = default;
};

// Pixels come out upright: the EXIF orientation, if any, is applied.
// Images with more pixels than maxPixels (at full size) are refused before any buffer is
// allocated.
TBitmap32 LoadJpeg(const std::string& fileName, std::int64_t maxPixels = MaxBitmapPixels);
// Same for bytes already in memory; name only labels the errors.
TBitmap32 LoadJpegFromMemory(const void* data, std::size_t size, const std::string& name,
                             std::int64_t maxPixels = MaxBitmapPixels);

// Decodes into out, whose buffer serves again when the pixel count is unchanged: the next
// photo of the same size costs no fresh memory. With a non-empty fitBox the picture comes out
// at the smallest DCT scale (1/8, 1/4, 1/2, 1/1) that still covers the picture fitted into the
// box (a side of 0 does not limit); a fitted picture thus never needs more than the decode and
// one shrink by less than half. Returns the full upright size of the picture. On failure out
// is empty.
TImageSize LoadJpeg(const std::string& fileName, TBitmap32& out, TImageSize fitBox = {},
                    std::int64_t maxPixels = MaxBitmapPixels);
TImageSize LoadJpegFromMemory(const void* data, std::size_t size, const std::string& name, TBitmap32& out,
                              TImageSize fitBox = {}, std::int64_t maxPixels = MaxBitmapPixels);

// The full upright size of the picture, from the file's headers only.
TImageSize ReadJpegSize(const std::string& fileName);

// The eighths (1, 2, 4 or 8) at which a picture of fullSize is decoded for fitBox.
int JpegScaleEighths(TImageSize fullSize, TImageSize fitBox);

// Writes bitmap (alpha ignored) at the quality given by the low 8 bits of quality, clamped by
// libjpeg to 1..100, with the metadata segments keep, their sizes set to the bitmap's. The file is written beside its target
// and renamed over it, so an existing file is either replaced whole or left as it was.
void SaveJpeg(const TBitmap32& bitmap, const std::string& fileName, int quality, const TJpegSegments& keep = {});

// jpeg's coefficients, as they are, with Huffman tables made for them (baseline). False when
// jpeg cannot be read.
bool OptimizeHuffmanTables(std::string_view jpeg, std::string& out);

// Writes finished JPEG bytes the same way; a read-only target is refused.
void WriteJpegFile(const std::string& fileName, std::string_view bytes);

} // namespace pv
