// Feeds arbitrary bytes to the metadata readers: as a JPEG head whose segments are kept, as an
// EXIF block read with libexif and patched upright and resized, and as an XMP packet patched
// the same way. None may crash or read out of bounds.
#include "imaging/exif.h"
#include "imaging/jpegsegments.h"
#include "imaging/xmp.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pv;

namespace {

void ReadAndPatch(std::string payload)
{
  ReadExif(payload);
  const std::size_t size = payload.size();
  MakeExifUpright(payload);
  SetExifPixelSize(payload, 70000, 3);
  if (payload.size() > size) __builtin_trap();  // patching never grows the block
  ReadExif(payload);
}

void PatchXmp(std::string_view bytes)
{
  std::string payload = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + std::string(bytes);
  MakeXmpUpright(payload);
  SetXmpPixelSize(payload, 123456, 7);
  if (payload.size() > 0xFFFF - 2 && payload.size() > bytes.size() + 29) __builtin_trap();  // fits a segment
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const TJpegSegment& segment : ReadMetadataSegments(bytes))
    if (IsExifPayload(segment.Payload)) ReadAndPatch(segment.Payload);
  PatchXmp(bytes);
  ReadAndPatch(IsExifPayload(bytes) ? std::string(bytes) : std::string("Exif\0\0", 6) + std::string(bytes));
  return 0;
}
