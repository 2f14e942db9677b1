// The web viewer's album script made from albums of someone else's making: always plain
// ASCII, and no markup character gets through unescaped.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/albumlist.h"
#include "webviewer/albumscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const pv::TAlbumList albums = pv::ParseAlbumList(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<const pv::TAlbum*> list;
  for (const auto& album : albums) list.push_back(album.get());
  const std::string title(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40));
  for (const pv::TAlbumScript& script : pv::AlbumScripts(title, list))
    for (const char c : script.Text)
      if (static_cast<unsigned char>(c) >= 0x80 || c == '<' || c == '>' || c == '&' || (c < 0x20 && c != '\n')) std::abort();
  return 0;
}
