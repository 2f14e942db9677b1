// Feeds arbitrary bytes to the JPEG reader: it must either decode or throw EImageError.
#include "imaging/imageerror.h"
#include "imaging/jpegfile.h"

#include <cstddef>
#include <cstdint>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // A smaller pixel limit keeps each run inside the fuzzer's memory limit.
  constexpr std::int64_t maxPixels = 4 * 1024 * 1024;
  try {
    TBitmap32 b = LoadJpegFromMemory(data, size, "fuzz.jpg", maxPixels);
    if (b.Empty()) __builtin_trap();
    // The smallest DCT scale, decoded into the buffer of the full picture.
    const TImageSize full = LoadJpegFromMemory(data, size, "fuzz.jpg", b, {1, 1}, maxPixels);
    if (b.Empty() || b.Width() > full.Width || b.Height() > full.Height) __builtin_trap();
  } catch (const EImageError&) {
  }
  return 0;
}
