/*
 * Reads and writes one album: a head of three texts and two numbers, then the project with its
 * photos. Loading from a file or from bytes ends in LoadFromStream, which clears the old content
 * before reading. LoadHead and SaveToStream must keep the same field order, or existing files
 * become unreadable.
 */
#include "model/album.h"

#include <algorithm>

#include "model/bytes.h"
#include "platform/files.h"

namespace pv {

TAlbum::TAlbum(const std::string& path)
{
  LoadFromFile(path);
  // Set after loading, because the record carries a FileName of its own that would overwrite it.
  FileName = LocalFileName(path);
}

void TAlbum::Clear(bool all)
{
  // FileName and Position stay as they are even when all is true.
  if (all) {
    Title.clear();
    ReservedValue = 0;
    ReservedText.clear();
  }
  Project.Reset(all);
}

bool TAlbum::LoadFromFile(const std::string& path)
{
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  return LoadFromBytes(bytes);
}

bool TAlbum::LoadFromBytes(std::string_view record)
{
  TByteReader in(record);
  return LoadFromStream(in);
}

bool TAlbum::LoadFromStream(TByteReader& in)
{
  Clear(true);
  return LoadHead(in) && Project.LoadFromStream(in);
}

bool TAlbum::LoadHead(TByteReader& in)
{
  return in.ReadString(Title) && in.ReadString(ReservedText) && in.ReadString(FileName) &&
         in.ReadI32(ReservedValue) && in.ReadI32(Position);
}

bool TAlbum::LoadHeadFromFile(const std::string& path)
{
  // The head is a few short texts: the start of the file holds it, unless its texts are long.
  constexpr std::size_t start = 4096;
  Clear(true);
  std::string bytes;
  if (!ReadFileStart(path, start, bytes)) return false;
  TByteReader in(bytes);
  if (LoadHead(in)) return true;
  // Fewer than 4096 bytes means the whole file has been tried already, so reading it again could
  // not help.
  if (bytes.size() < start || !ReadWholeFile(path, bytes)) return false;
  TByteReader whole(bytes);
  return LoadHead(whole);
}

void TAlbum::SaveToStream(TByteWriter& out) const
{
  out.WriteString(Title);
  out.WriteString(ReservedText);
  out.WriteString(FileName);
  out.WriteI32(ReservedValue);
  out.WriteI32(Position);
  Project.SaveToStream(out);
}

std::string TAlbum::ToBytes() const
{
  TByteWriter out;
  SaveToStream(out);
  return out.Bytes();
}

bool TAlbum::SaveToFile(const std::string& path) const
{
  return WriteFileAtomically(path, ToBytes());
}

TAlbumList LoadAlbums(const std::string& folder, bool photos)
{
  const std::string dir = WithSeparator(folder);
  TAlbumList albums;
  for (const auto& name : ListAlbumFiles(dir)) {
    if (photos) {
      albums.push_back(std::make_unique<TAlbum>(dir + name));
      continue;
    }
    auto album = std::make_unique<TAlbum>();
    // The result is not checked: an album with a damaged head still appears in the list, under its
    // file's name.
    album->LoadHeadFromFile(dir + name);
    album->FileName = LocalFileName(dir + name);
    albums.push_back(std::move(album));
  }
  // Stable, so albums with equal positions keep the order ListAlbumFiles gave them.
  std::stable_sort(albums.begin(), albums.end(),
                   [](const auto& a, const auto& b) { return a->Position < b->Position; });
  return albums;
}

} // namespace pv
