#pragma once
// Where each album and photo of a disc's album list lies in the file. Only these positions stay
// in memory (four bytes a photo, eight an album); titles, captions and notes are read from the
// file when they are shown. A list of a million photos thus costs a few megabytes, and no file
// can make the viewer hold more than a fraction of its own size.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pv::viewer {

// A larger album list is not read at all.
inline constexpr std::uint64_t MaxAlbumListBytes = std::uint64_t(256) << 20;

// Longer stored texts are shown cut to these lengths (at a character boundary): no screen shows
// more, and a hostile record costs no more memory than this.
inline constexpr std::size_t MaxShownName = 4096;
inline constexpr std::size_t MaxShownCaption = std::size_t(256) << 10;
inline constexpr std::size_t MaxShownNotes = std::size_t(4) << 20;

// One photo's texts, as stored (see model/storedtext.h).
struct TPhotoRecord {
  std::string ImageFile;
  std::string Caption;
  std::string NotesText;

  // The note lines as UTF-8.
  std::vector<std::string> Notes() const;
};

class TAlbumIndex {
public:
  // Indexes the album list in path, replacing what was indexed before. Returns "" when the whole
  // list was read, otherwise why not, naming the file; the albums read before a failure stay.
  std::string Open(const std::string& path);

  const std::string& Path() const { return FPath; }
  int AlbumCount() const { return int(FAlbumOffsets.size()); }
  // Photos are numbered across the disc in file order; an album's photos are consecutive.
  int FirstPhoto(int album) const { return int(FFirstPhoto[std::size_t(album)]); }
  int PhotoCount(int album) const { return int(FFirstPhoto[std::size_t(album) + 1] - FFirstPhoto[std::size_t(album)]); }
  int TotalPhotos() const { return int(FPhotoOffsets.size()); }

  // Read from the file again: "" or false when it can no longer be read there.
  std::string AlbumTitle(int album) const;
  bool ReadPhoto(int photo, TPhotoRecord& into) const;
  std::string ImageFile(int photo) const;

private:
  std::string FPath;
  std::uint64_t FSize = 0;
  // Kept open: the list is read a row at a time while it is shown.
  mutable std::ifstream FFile;
  std::vector<std::uint32_t> FAlbumOffsets;  // each album record's first byte
  std::vector<std::uint32_t> FFirstPhoto{0};  // one more than the albums: the end of the last
  std::vector<std::uint32_t> FPhotoOffsets;   // each photo record's first byte
};

} // namespace pv::viewer
