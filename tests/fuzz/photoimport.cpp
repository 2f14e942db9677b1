// Feeds arbitrary bytes to the HEIC, PNG, WebP and TIFF readers: each either reads a picture or
// throws EImageError.
#include "imaging/imageerror.h"
#include "imaging/photoimport.h"

#include <cstddef>
#include <cstdint>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // A smaller pixel limit keeps each run inside the fuzzer's memory limit.
  constexpr std::int64_t maxPixels = 4 * 1024 * 1024;
  try {
    const TImportedPhoto photo =
        ImportPhotoFromMemory(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", maxPixels);
    if (photo.Bitmap.Empty()) __builtin_trap();
  } catch (const EImageError&) {
  }
  return 0;
}
