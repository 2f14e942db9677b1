/*
 * Gathers the metadata segments at the head of a JPEG, patches them for changed pixels and splices
 * them into another JPEG's bytes. Both readers feed one stream parser, which returns what it has
 * so far once the data ends or stops making sense. The caller owns the resulting list; the
 * patching functions change its payloads in place, and WithSegments then writes them out.
 */
#include "imaging/jpegsegments.h"

#include <fstream>
#include <istream>
#include <sstream>

#include "imaging/exif.h"
#include "imaging/xmp.h"
#include "platform/ospath.h"

namespace pv {

namespace {

constexpr std::uint8_t App0 = 0xE0, App1 = 0xE1, App2 = 0xE2, App13 = 0xED;
constexpr std::uint8_t Com = 0xFE;
constexpr std::uint8_t Soi = 0xD8, Eoi = 0xD9, Sos = 0xDA;

// The explicit length 12 keeps the closing zero in the comparison; a shorter payload gives a
// shorter view and simply does not match.
bool Kept(std::uint8_t marker, std::string_view payload)
{
  // Other APP2 segments (multi-picture indexes) point at bytes a new file does not have.
  return marker == App1 || marker == App13 || marker == Com ||
         (marker == App2 && payload.substr(0, 12) == std::string_view("ICC_PROFILE\0", 12));
}

TJpegSegments ReadSegments(std::istream& in)
{
  TJpegSegments kept;
  std::size_t keptBytes = 0;
  if (in.get() != 0xFF || in.get() != Soi) return kept;
  for (;;) {
    int c = in.get();
    if (c != 0xFF) return kept;
    while (c == 0xFF) c = in.get();  // fill bytes
    if (c == EOF || c == Sos || c == Eoi) return kept;
    const auto marker = std::uint8_t(c);
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length field
    const int hi = in.get(), lo = in.get();
    // At the end of the stream every further get() gives EOF too, so testing lo also covers hi.
    if (lo == EOF) return kept;
    const int length = hi << 8 | lo;
    // The length counts its own two bytes: 16 means 14 bytes of payload, and below 2 the
    // subtraction would wrap to a huge size.
    if (length < 2) return kept;
    const std::size_t size = std::size_t(length - 2);
    // Checked before the payload is allocated. A segment over the budget is skipped, yet a smaller
    // one after it may still fit.
    const bool keep = (marker == Com || (marker >= App1 && marker <= 0xEF)) && keptBytes + size <= MaxKeptMetadata;
    if (!keep) {
      in.ignore(std::streamsize(size));
      if (std::size_t(in.gcount()) != size) return kept;
      continue;
    }
    TJpegSegment segment{marker, std::string(size, '\0')};
    if (!in.read(segment.Payload.data(), std::streamsize(size))) return kept;
    if (!Kept(marker, segment.Payload)) continue;
    keptBytes += size;
    kept.push_back(std::move(segment));
  }
}

void PutSegment(std::string& out, const TJpegSegment& segment)
{
  const std::size_t length = segment.Payload.size() + 2;
  if (length > 0xFFFF) return;  // cannot be written as one segment; never read as one either
  out += char(0xFF);
  out += char(segment.Marker);
  out += char(length >> 8);
  out += char(length & 0xFF);
  out += segment.Payload;
}

} // namespace

TJpegSegments ReadMetadataSegments(std::string_view jpeg)
{
  std::istringstream in{std::string(jpeg)};
  return ReadSegments(in);
}

TJpegSegments ReadMetadataSegmentsFromFile(const std::string& fileName)
{
  std::ifstream in(NativePath(fileName), std::ios::binary);
  if (!in) return {};
  return ReadSegments(in);
}

// The pointer leads into segments and holds only until that vector changes.
const TJpegSegment* FindExif(const TJpegSegments& segments)
{
  for (const TJpegSegment& segment : segments)
    if (segment.Marker == App1 && IsExifPayload(segment.Payload)) return &segment;
  return nullptr;
}

void MakeSegmentsUpright(TJpegSegments& segments)
{
  for (TJpegSegment& segment : segments) {
    if (segment.Marker != App1) continue;
    MakeExifUpright(segment.Payload);
    MakeXmpUpright(segment.Payload);
  }
}

void SetPixelSize(TJpegSegments& segments, int width, int height)
{
  for (TJpegSegment& segment : segments) {
    // The marker alone does not tell EXIF from XMP, so both patchers get the payload.
    if (segment.Marker != App1) continue;
    SetExifPixelSize(segment.Payload, width, height);
    SetXmpPixelSize(segment.Payload, width, height);
  }
}

std::string WithSegments(std::string_view jpeg, const TJpegSegments& segments)
{
  if (segments.empty() || jpeg.size() < 2) return std::string(jpeg);
  std::size_t head = 2;
  // The JFIF header stays first, as its readers expect.
  if (jpeg.size() >= 11 && std::uint8_t(jpeg[2]) == 0xFF && std::uint8_t(jpeg[3]) == App0 &&
      jpeg.substr(6, 5) == std::string_view("JFIF\0", 5)) {
    // The length field starts at offset 4 and counts itself, so a length of 16 puts the insertion
    // point at 20.
    const std::size_t length = std::size_t(std::uint8_t(jpeg[4])) << 8 | std::uint8_t(jpeg[5]);
    if (4 + length <= jpeg.size()) head = 4 + length;
  }
  std::string out(jpeg.substr(0, head));
  for (const TJpegSegment& segment : segments) PutSegment(out, segment);
  out += jpeg.substr(head);
  return out;
}

} // namespace pv
