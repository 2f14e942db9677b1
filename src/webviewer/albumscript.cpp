/*
 * Builds the JavaScript texts that carry the album data and counts the disc sectors they and the
 * fixed viewer files take. AlbumScripts walks the albums once, writing one script per album
 * through AppendPhoto and growing the index beside them. Strings of free content pass through
 * JsonString, which leaves plain ASCII. AlbumScriptSectors runs the same builder and measures its
 * result, so the size follows any change of the format.
 */
#include "webviewer/albumscript.h"

#include <cstdint>
#include <filesystem>

#include "imaging/exif.h"
#include "imaging/jpegsegments.h"
#include "model/storedtext.h"
#include "platform/files.h"
#include "platform/ospath.h"
#include "platform/sector.h"
#include "platform/utf8.h"

namespace pv {

namespace {

void AppendEscape(std::string& out, uint32_t unit)
{
  static const char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
}

constexpr size_t DateLength = 19;  // "YYYY-MM-DD HH:MM:SS"

// A date of that form, else empty (damaged, or the zeros a camera writes when it does not know).
std::string CheckedDate(const std::string& date)
{
  // A '0' in the form stands for any digit; the other characters must match exactly. Ranges are
  // not checked, so month 13 passes.
  static const char form[] = "0000-00-00 00:00:00";
  // The length comes first because the loop below indexes date up to DateLength.
  if (date.size() != DateLength || date.starts_with("0000")) return {};
  for (size_t i = 0; i < DateLength; ++i)
    if (form[i] == '0' ? !(date[i] >= '0' && date[i] <= '9') : date[i] != form[i]) return {};
  return date;
}

void AppendPhoto(std::string& out, const TPhoto& photo, const std::string& name, const TDateTaken& dateTaken)
{
  out += "{\"image\":" + JsonString(name) + ",\"thumb\":" + JsonString(name) +
         ",\"caption\":" + JsonString(StoredTextUtf8(photo.Caption)) + ",\"notes\":[";
  // Notes() decodes and splits the whole text: once per photo, not once per line.
  const std::vector<std::string> notes = photo.Notes();
  for (size_t i = 0; i < notes.size(); ++i) out += (i ? "," : "") + JsonString(notes[i]);
  out += "],\"bytes\":" + std::to_string(photo.ImageSize);
  // An empty std::function throws when called, so it is tested first.
  const std::string date = dateTaken ? CheckedDate(dateTaken(photo)) : std::string();
  // A checked date holds just digits, '-', ':' and a space, so it needs no escaping.
  if (!date.empty()) out += ",\"date\":\"" + date + "\"";
  out += "}";
}

} // namespace

std::string JsonString(std::string_view bytes)
{
  std::string out = "\"";
  for (size_t at = 0; at < bytes.size();) {
    // DecodeUtf8 moves at past what it read; the loop has no step of its own.
    const long decoded = DecodeUtf8(bytes, at);
    const char32_t c = decoded < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(decoded);
    if (c == '"' || c == '\\') {
      out += '\\';
      // '<' is left out here so that a text holding "</script>" cannot end a script element.
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&') {
      out += static_cast<char>(c);
    } else if (c < 0x10000) {
      AppendEscape(out, c);
    } else {
      AppendEscape(out, 0xD800 + ((c - 0x10000) >> 10));
      AppendEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out + "\"";
}

std::string WebViewerFolder(const std::string& viewerFile)
{
  // The trailing separator matters: WebViewerSectors appends the relative file path directly.
  return WithSeparator(Utf8Path(NativePath(viewerFile).parent_path() / "web"));
}

int64_t WebViewerSectors(const std::string& webFolder)
{
  int64_t sectors = 0;
  for (const TWebViewerFile& file : WebViewerFiles) {
    // With an error code, file_size reports a missing file instead of throwing.
    std::error_code error;
    const auto size = std::filesystem::file_size(NativePath(webFolder + file.Path), error);
    if (!error) sectors += SectorsFor(static_cast<int64_t>(size));
  }
  return sectors;
}

std::vector<TAlbumScript> AlbumScripts(const std::string& title, const std::vector<const TAlbum*>& albums,
                                       const TDateTaken& dateTaken)
{
  // The first slot is kept for albums.js, whose text is complete only after the loop over the
  // albums.
  std::vector<TAlbumScript> scripts(1);
  std::string index = "// The albums of this disc for index.html; the photos of album N are in albums/N.js.\n"
                      "var PictorvaleDisc = {\"title\":" + JsonString(StoredTextUtf8(title)) + ",\"albums\":[";
  for (size_t a = 0; a < albums.size(); ++a) {
    const std::string number = std::to_string(a + 1);
    std::string data = "// Album " + number + " of this disc, for index.html.\nPictorvaleAlbum(" + number + ", [";
    std::string firstImage;
    for (int i = 0; i < albums[a]->Project.Count(); ++i) {
      const TPhoto& photo = *albums[a]->Project.Photo(i);
      const std::string name = BareName(photo.ImageFile);
      // A skipped photo leaves no gap in the list. An album that loses all its photos still gets
      // its script, so the numbers keep matching the index.
      if (!IsSafeBareName(name)) continue;
      data += firstImage.empty() ? "\n" : ",\n";
      // firstImage also marks whether a photo has been written yet, which decides on the comma
      // above.
      if (firstImage.empty()) firstImage = name;
      AppendPhoto(data, photo, name, dateTaken);
    }
    index += (a ? ",\n" : "\n") + std::string("{\"title\":") + JsonString(StoredTextUtf8(albums[a]->Title));
    if (!firstImage.empty()) index += ",\"first\":" + JsonString(firstImage);
    index += "}";
    scripts.push_back({"albums/" + number + ".js", data + "]);\n"});
  }
  scripts.front() = {"albums.js", index + "]};\n"};
  return scripts;
}

std::string ExifDateTaken(const std::string& imageFile)
{
  const TJpegSegments segments = ReadMetadataSegmentsFromFile(imageFile);
  const TJpegSegment* exif = FindExif(segments);
  // The date is returned as ReadExif gives it; its form is checked in AppendPhoto.
  return exif ? ReadExif(exif->Payload).DateTaken : std::string();
}

int64_t AlbumScriptSectors(const std::vector<const TAlbum*>& albums)
{
  // This date passes CheckedDate and has the fixed length, so every photo is counted with the 29
  // characters a date adds.
  const TDateTaken anyDate = [](const TPhoto&) { return std::string("2000-01-01 00:00:00"); };
  int64_t sectors = 1;  // the albums folder's own directory
  for (const TAlbumScript& script : AlbumScripts({}, albums, anyDate))
    sectors += SectorsFor(static_cast<int64_t>(script.Text.size()));
  return sectors;
}

} // namespace pv
