// "Albums.dat" from a disc made elsewhere.
#include <cstdint>

#include "model/albumlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const pv::TAlbumList albums = pv::ParseAlbumList(std::string_view(reinterpret_cast<const char*>(data), size));
  // Sectors is called on each parsed album so that its arithmetic also meets values the input
  // chose.
  for (const auto& album : albums) (void)album->Sectors();
  return 0;
}
