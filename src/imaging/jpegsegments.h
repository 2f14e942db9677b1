// The metadata segments of a JPEG file that a photo keeps through an edit: EXIF and XMP (APP1),
// the ICC colour profile (APP2), IPTC (APP13) and the comment (COM).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct TJpegSegment {
  std::uint8_t Marker = 0;  // 0xE1 for APP1 and so on, 0xFE for COM
  std::string Payload;      // the bytes after the length field
};
using TJpegSegments = std::vector<TJpegSegment>;

// All kept segments together never exceed this; further ones are left out.
inline constexpr std::size_t MaxKeptMetadata = std::size_t(16) << 20;

// The kept segments before the picture data, in file order. Reading stops quietly at the first
// damaged segment; bytes that are no JPEG give none.
TJpegSegments ReadMetadataSegments(std::string_view jpeg);
// The same, reading only the head of the file; a file that cannot be read gives none.
TJpegSegments ReadMetadataSegmentsFromFile(const std::string& fileName);

// The EXIF payload among segments, or null.
const TJpegSegment* FindExif(const TJpegSegments& segments);

// For pixels already turned upright: EXIF and XMP say so, and EXIF's thumbnail goes.
void MakeSegmentsUpright(TJpegSegments& segments);

// The picture's size wherever EXIF and XMP state it.
void SetPixelSize(TJpegSegments& segments, int width, int height);

// jpeg with segments written after its start marker and JFIF header.
std::string WithSegments(std::string_view jpeg, const TJpegSegments& segments);

} // namespace pv
