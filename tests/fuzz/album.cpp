// Album records from disk: any bytes must load without a crash or an oversized allocation,
// and what loads must save again.
#include <cstdint>

#include "model/album.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  pv::TAlbum album;
  album.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)album.ToBytes();
  return 0;
}
