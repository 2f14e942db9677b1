#include "viewer/albumindex.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "model/albumlist.h"
#include "model/photo.h"
#include "model/storedtext.h"
#include "platform/ospath.h"

namespace pv::viewer {

namespace {

// The scan reads the list front to back through a large buffer; a row shown reads a few bytes.
constexpr std::size_t ScanBuffer = std::size_t(1) << 20;
constexpr std::size_t RowBuffer = 4096;
constexpr std::uint64_t PhotoFixedBytes = 8 + 4 + 4;  // reserved data, image and thumbnail sizes
constexpr std::uint64_t AlbumFixedBytes = 4 + 4;      // reserved value, position

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Cuts text to at most keep bytes without splitting a UTF-8 sequence (which would turn the
// whole text into a Windows-1252 reading).
void CutAtCharacter(std::string& text, std::size_t keep)
{
  if (text.size() <= keep) return;
  std::size_t end = keep;
  for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
  text.resize(end);
}

// Little-endian fields of the album list, read from the file within a limit.
class TFieldReader {
public:
  TFieldReader(std::ifstream& file, std::uint64_t size, std::size_t buffer)
      : FFile(file), FSize(size), FEnd(size), FBuffer(buffer)
  {
  }

  std::uint64_t Position() const { return FPos; }
  void Seek(std::uint64_t position) { FPos = position; }
  // Reads past end fail, as reads past the file do.
  void Limit(std::uint64_t end) { FEnd = std::min(end, FSize); }
  std::uint64_t Left() const { return FEnd > FPos ? FEnd - FPos : 0; }

  bool Skip(std::uint64_t count)
  {
    if (count > Left()) return false;
    FPos += count;
    return true;
  }

  bool ReadI32(std::int32_t& value) { return ReadLE(value); }
  bool ReadI64(std::int64_t& value) { return ReadLE(value); }

  // count bytes, of which the first keep (cut at a character boundary) land in value.
  bool ReadText(std::uint64_t count, std::size_t keep, std::string& value)
  {
    if (count > Left()) return false;
    value.resize(std::size_t(std::min<std::uint64_t>(count, keep + 1)));
    if (!Read(value.data(), value.size())) return false;
    CutAtCharacter(value, keep);
    FPos += count - std::min<std::uint64_t>(count, keep + 1);
    return true;
  }

  // A 32-bit length and that many bytes; value null skips them.
  bool ReadString(std::string* value, std::size_t keep = 0)
  {
    std::int32_t length;
    if (!ReadI32(length) || length < 0) return false;
    return value ? ReadText(std::uint64_t(length), keep, *value) : Skip(std::uint64_t(length));
  }

private:
  template <typename T> bool ReadLE(T& value)
  {
    unsigned char bytes[sizeof(T)];
    if (sizeof(T) > Left() || !Read(bytes, sizeof(T))) return false;
    std::uint64_t raw = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) raw = raw << 8 | bytes[i];
    value = static_cast<T>(raw);
    return true;
  }

  bool Read(void* into, std::size_t count)
  {
    auto* out = static_cast<char*>(into);
    while (count > 0) {
      if (FPos < FBufferStart || FPos >= FBufferStart + FBufferLength) {
        if (!Fill()) return false;
      }
      const std::size_t at = std::size_t(FPos - FBufferStart);
      const std::size_t part = std::min(count, FBufferLength - at);
      std::memcpy(out, FBuffer.data() + at, part);
      out += part;
      count -= part;
      FPos += part;
    }
    return true;
  }

  bool Fill()
  {
    FFile.clear();
    FFile.seekg(std::streamoff(FPos));
    FFile.read(FBuffer.data(), std::streamsize(std::min<std::uint64_t>(FBuffer.size(), FSize - std::min(FPos, FSize))));
    FBufferStart = FPos;
    FBufferLength = std::size_t(FFile.gcount());
    return FBufferLength > 0;
  }

  std::ifstream& FFile;
  std::uint64_t FSize;
  std::uint64_t FEnd;
  std::uint64_t FPos = 0;
  std::vector<char> FBuffer;
  std::uint64_t FBufferStart = 0;
  std::size_t FBufferLength = 0;
};

// Passes over one photo record; false when it does not fit in what is left.
bool SkipPhoto(TFieldReader& in)
{
  std::int64_t notes;
  if (!in.ReadString(nullptr) || !in.ReadString(nullptr) || !in.ReadString(nullptr) || !in.Skip(PhotoFixedBytes) ||
      !in.ReadI64(notes))
    return false;
  return notes <= 0 || in.Skip(std::uint64_t(notes));
}

} // namespace

std::vector<std::string> TPhotoRecord::Notes() const { return SplitNotes(StoredTextUtf8(NotesText)); }

std::string TAlbumIndex::Open(const std::string& path)
{
  FPath = path;
  FAlbumOffsets.clear();
  FFirstPhoto.assign(1, 0);
  FPhotoOffsets.clear();
  FFile.close();
  std::error_code error;
  FSize = std::filesystem::file_size(NativePath(path), error);
  if (error) return "Cannot open the album list " + Quoted(path) + ": " + error.message() + ".";
  if (FSize > MaxAlbumListBytes) return "The album list " + Quoted(path) + " is too large to be an album list.";
  FFile.open(NativePath(path), std::ios::binary);
  if (!FFile) return "Cannot read the album list " + Quoted(path) + ".";

  // The same rules as the list's own parser: each album record is read within its own length,
  // so damage inside one cannot shift the next, and its photos count until one does not fit.
  TFieldReader in(FFile, FSize, std::size_t(std::clamp<std::uint64_t>(FSize, 1, ScanBuffer)));
  std::int32_t count = -1;
  in.ReadI32(count);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int64_t length;
    if (!in.ReadI64(length) || length < MinAlbumRecord || std::uint64_t(length) > in.Left()) break;
    const std::uint64_t start = in.Position(), end = start + std::uint64_t(length);
    FAlbumOffsets.push_back(std::uint32_t(start));
    in.Limit(end);
    std::int32_t photos = 0;
    if (in.ReadString(nullptr) && in.ReadString(nullptr) && in.ReadString(nullptr) && in.Skip(AlbumFixedBytes) &&
        in.ReadString(nullptr) && in.ReadI32(photos)) {
      for (std::int32_t p = 0; p < photos; ++p) {
        const std::uint64_t at = in.Position();
        if (!SkipPhoto(in)) break;
        FPhotoOffsets.push_back(std::uint32_t(at));
      }
    }
    FFirstPhoto.push_back(std::uint32_t(FPhotoOffsets.size()));
    in.Limit(FSize);
    in.Seek(end);
  }
  FAlbumOffsets.shrink_to_fit();
  FFirstPhoto.shrink_to_fit();
  FPhotoOffsets.shrink_to_fit();
  if (count >= 0 && FAlbumOffsets.size() == std::size_t(count)) return "";
  return "The album list " + Quoted(path) + " is damaged: " + std::to_string(FAlbumOffsets.size()) + " of " +
         (count < 0 ? std::string("its") : std::to_string(count)) + " albums could be read.";
}

std::string TAlbumIndex::AlbumTitle(int album) const
{
  TFieldReader in(FFile, FSize, RowBuffer);
  in.Seek(FAlbumOffsets[std::size_t(album)]);
  std::string title;
  return in.ReadString(&title, MaxShownCaption) ? title : std::string();
}

bool TAlbumIndex::ReadPhoto(int photo, TPhotoRecord& into) const
{
  TFieldReader in(FFile, FSize, RowBuffer);
  in.Seek(FPhotoOffsets[std::size_t(photo)]);
  std::int64_t notes;
  if (!in.ReadString(&into.ImageFile, MaxShownName) || !in.ReadString(&into.Caption, MaxShownCaption) ||
      !in.ReadString(nullptr) || !in.Skip(PhotoFixedBytes) || !in.ReadI64(notes))
    return false;
  into.NotesText.clear();
  return notes <= 0 || in.ReadText(std::uint64_t(notes), MaxShownNotes, into.NotesText);
}

std::string TAlbumIndex::ImageFile(int photo) const
{
  TFieldReader in(FFile, FSize, RowBuffer);
  in.Seek(FPhotoOffsets[std::size_t(photo)]);
  std::string name;
  return in.ReadString(&name, MaxShownName) ? name : std::string();
}

} // namespace pv::viewer
