/*
 * Converts a photo record to and from bytes, and its notes between lines and stored text. The
 * notes are held as stored text and split only when Notes is called. SaveToStream and
 * LoadFromStream must keep the same field order.
 */
#include "model/photo.h"

#include "model/bytes.h"
#include "model/storedtext.h"

namespace pv {

std::string NotesText(const std::vector<std::string>& lines)
{
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> SplitNotes(std::string_view text)
{
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty line between two others is kept, but a line end at the very end adds none: "a", CR
  // LF, CR LF, "b", CR LF gives "a", "" and "b". Text made by NotesText therefore splits back into
  // the same number of lines.
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> TPhoto::Notes() const
{
  return SplitNotes(StoredTextUtf8(FNotesText));
}

void TPhoto::SetNotes(const std::vector<std::string>& lines)
{
  FNotesText = pv::NotesText(lines);
}

void TPhoto::SaveToStream(TByteWriter& out) const
{
  out.WriteString(ImageFile);
  out.WriteString(Caption);
  out.WriteString(ReservedText);
  out.WriteRaw(std::string_view(reinterpret_cast<const char*>(ReservedData.data()), ReservedData.size()));
  out.WriteU32(ImageSize);
  out.WriteU32(ThumbSize);
  out.WriteI64(static_cast<int64_t>(FNotesText.size()));
  out.WriteRaw(FNotesText);
}

bool TPhoto::LoadFromStream(TByteReader& in)
{
  std::string_view reserved;
  int64_t notesLength;
  if (!in.ReadString(ImageFile) || !in.ReadString(Caption) || !in.ReadString(ReservedText) ||
      !in.ReadRaw(ReservedData.size(), reserved) || !in.ReadU32(ImageSize) ||
      !in.ReadU32(ThumbSize) || !in.ReadI64(notesLength))
    return false;
  std::copy(reserved.begin(), reserved.end(), ReservedData.begin());
  // Without notes FNotesText is not touched, so the record should be read into a fresh photo.
  if (notesLength <= 0) return true;
  std::string_view notes;
  // Compared in 64 bits before the cast, which could shorten the length where size_t is smaller.
  if (static_cast<uint64_t>(notesLength) > in.Left() ||
      !in.ReadRaw(static_cast<size_t>(notesLength), notes))
    return false;
  FNotesText.assign(notes);
  return true;
}

} // namespace pv
