// Feeds arbitrary bytes to the metadata readers: as a JPEG head whose segments are kept, and as
// an EXIF block read with libexif and patched upright. None may crash or read out of bounds.
#include "imaging/exif.h"
#include "imaging/jpegsegments.h"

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
  if (payload.size() > size) __builtin_trap();  // patching never grows the block
  ReadExif(payload);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const TJpegSegment& segment : ReadMetadataSegments(bytes))
    if (IsExifPayload(segment.Payload)) ReadAndPatch(segment.Payload);
  ReadAndPatch(IsExifPayload(bytes) ? std::string(bytes) : std::string("Exif\0\0", 6) + std::string(bytes));
  return 0;
}
