#include "model/journal.h"

#include "model/bytes.h"
#include "platform/files.h"

namespace pv {

namespace {

constexpr std::string_view Magic = "PVRJ";
constexpr uint32_t Version = 1;
// Magic, version and checksum come before the checksummed part.
constexpr size_t HeaderSize = 12;

} // namespace

uint32_t JournalChecksum(std::string_view bytes)
{
  uint32_t hash = 2166136261u;
  for (const char byte : bytes) hash = (hash ^ static_cast<uint8_t>(byte)) * 16777619u;
  return hash;
}

std::string JournalBytes(const TJournal& journal)
{
  std::vector<std::string> records;
  for (const auto& album : journal.Albums) records.push_back(album->ToBytes());
  return JournalBytes(journal.Time, journal.AlbumDir, records);
}

std::string JournalBytes(int64_t time, const std::string& albumDir, const std::vector<std::string>& records)
{
  // One buffer of the whole size, the checksum filled in last: a collection's journal of many
  // megabytes grown and copied piece by piece cost more than writing it to disk.
  size_t size = HeaderSize + 8 + 4 + albumDir.size() + 4;
  for (const std::string& record : records) size += 8 + record.size();
  TByteWriter out;
  out.Reserve(size);
  out.WriteRaw(Magic);
  out.WriteU32(Version);
  out.WriteU32(0);
  out.WriteI64(time);
  out.WriteString(albumDir);
  out.WriteI32(static_cast<int32_t>(records.size()));
  for (const std::string& record : records) {
    out.WriteI64(static_cast<int64_t>(record.size()));
    out.WriteRaw(record);
  }
  std::string bytes = out.Take();
  const uint32_t checksum = JournalChecksum(std::string_view(bytes).substr(HeaderSize));
  for (size_t i = 0; i < 4; ++i) bytes[HeaderSize - 4 + i] = static_cast<char>(checksum >> (8 * i) & 0xFF);
  return bytes;
}

std::optional<TJournal> ParseJournal(std::string_view bytes)
{
  TByteReader header(bytes.substr(0, HeaderSize));
  std::string_view magic;
  uint32_t version, checksum;
  if (!header.ReadRaw(Magic.size(), magic) || magic != Magic || !header.ReadU32(version) || version != Version ||
      !header.ReadU32(checksum) || JournalChecksum(bytes.substr(HeaderSize)) != checksum)
    return std::nullopt;
  TByteReader in(bytes.substr(HeaderSize));
  TJournal journal;
  int32_t count;
  if (!in.ReadI64(journal.Time) || !in.ReadString(journal.AlbumDir) || !in.ReadI32(count) || count < 0)
    return std::nullopt;
  // The count is not trusted for allocation: each album needs its own bytes.
  for (int32_t i = 0; i < count; ++i) {
    int64_t length;
    std::string_view record;
    if (!in.ReadI64(length) || length < 0 || static_cast<uint64_t>(length) > in.Left() ||
        !in.ReadRaw(static_cast<size_t>(length), record))
      return std::nullopt;
    // Every album whole, to its last byte, and saved under a name of its own folder.
    TByteReader albumBytes(record);
    auto album = std::make_unique<TAlbum>();
    if (!album->LoadFromStream(albumBytes) || albumBytes.Left() != 0 ||
        JoinLocalName(journal.AlbumDir, album->FileName).empty())
      return std::nullopt;
    journal.Albums.push_back(std::move(album));
  }
  if (in.Left() != 0) return std::nullopt;
  return journal;
}

} // namespace pv
