/*
 * Packs albums into one block, a 32-bit count and then each record behind its 64-bit length, and
 * takes such a block apart again.
 */
#include "model/albumlist.h"

#include "model/bytes.h"
#include "platform/files.h"

namespace pv {

std::string AlbumListBytes(const std::vector<const TAlbum*>& albums)
{
  TByteWriter out;
  out.WriteI32(static_cast<int32_t>(albums.size()));
  for (const TAlbum* album : albums) {
    const std::string record = album->ToBytes();
    out.WriteI64(static_cast<int64_t>(record.size()));
    out.WriteRaw(record);
  }
  return out.Bytes();
}

TAlbumList ParseAlbumList(std::string_view bytes)
{
  TByteReader in(bytes);
  TAlbumList albums;
  int32_t count;
  if (!in.ReadI32(count)) return albums;
  for (int32_t i = 0; i < count; ++i) {
    int64_t length;
    std::string_view record;
    // The minimum of 28 is an album with nothing in it: four empty texts, two head numbers and the
    // photo count, 16 + 8 + 4 bytes. It also rules out negative lengths before the unsigned cast.
    if (!in.ReadI64(length) || length < MinAlbumRecord || static_cast<uint64_t>(length) > in.Left() ||
        !in.ReadRaw(static_cast<size_t>(length), record))
      break;
    auto album = std::make_unique<TAlbum>();
    album->LoadFromBytes(record);
    albums.push_back(std::move(album));
  }
  return albums;
}

TAlbumList LoadAlbumList(const std::string& path)
{
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  return ParseAlbumList(bytes);
}

} // namespace pv
