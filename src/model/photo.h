#pragma once
// One photo of an album: its image file, caption, notes and file sizes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sector.h"

namespace pv {

class TByteReader;
class TByteWriter;

// Size in 2048-byte sectors, rounded up.
constexpr uint32_t SectorsOf(uint32_t bytes) { return static_cast<uint32_t>(SectorsFor(bytes)); }

// Notes as stored: every line followed by CR LF.
std::string NotesText(const std::vector<std::string>& lines);
// Lines end at CR LF, CR or LF; a NUL byte ends the text.
std::vector<std::string> SplitNotes(std::string_view text);

class TPhoto {
public:
  TPhoto() = default;
  TPhoto(const TPhoto& source) = default;  // the Create(source) copy: every field, own Notes
  TPhoto& operator=(const TPhoto&) = default;

  std::string ImageFile;  // bare name in the Images (and Thumbs) folder
  std::string Caption;
  std::string ReservedText;
  std::array<uint8_t, 8> ReservedData{};
  uint32_t ImageSize = 0;
  uint32_t ThumbSize = 0;

  // The notes are kept as the stored text, so a record is written back with the bytes it was
  // read with, and a huge notes field costs no more than its own size.
  const std::string& NotesText() const { return FNotesText; }
  // The lines as UTF-8 for showing and editing (see storedtext.h); SetNotes stores them so.
  std::vector<std::string> Notes() const;
  void SetNotes(const std::vector<std::string>& lines);

  void SaveToStream(TByteWriter& out) const;
  // One photo record; false when the record is cut off (the photo is then incomplete).
  bool LoadFromStream(TByteReader& in);

  uint32_t ImageSectors() const { return SectorsOf(ImageSize); }
  uint32_t ThumbSectors() const { return SectorsOf(ThumbSize); }

  bool operator==(const TPhoto&) const = default;

private:
  std::string FNotesText;
};

} // namespace pv
