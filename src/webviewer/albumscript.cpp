#include "webviewer/albumscript.h"

#include <cstdint>
#include <filesystem>

#include "platform/files.h"
#include "platform/ospath.h"
#include "platform/sector.h"

namespace pv {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The next character of a UTF-8 text; a byte that does not start a well-formed sequence
// (overlong, surrogate, beyond U+10FFFF, cut off) is one replacement character.
char32_t NextCharacter(std::string_view bytes, size_t& at)
{
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  size_t length = 0;
  char32_t c = 0, minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  }
  if (length == 0 || at + length > bytes.size()) {
    ++at;
    return Replacement;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return Replacement;
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return Replacement;
  }
  at += length;
  return c;
}

void AppendEscape(std::string& out, uint32_t unit)
{
  static const char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
}

void AppendPhoto(std::string& out, const TPhoto& photo, const std::string& name)
{
  out += "{\"image\":" + JsonString(name) + ",\"thumb\":" + JsonString(name) +
         ",\"caption\":" + JsonString(photo.Caption) + ",\"notes\":[";
  for (size_t i = 0; i < photo.Notes().size(); ++i) out += (i ? "," : "") + JsonString(photo.Notes()[i]);
  out += "],\"bytes\":" + std::to_string(photo.ImageSize) + "}";
}

} // namespace

std::string JsonString(std::string_view bytes)
{
  std::string out = "\"";
  for (size_t at = 0; at < bytes.size();) {
    const char32_t c = NextCharacter(bytes, at);
    if (c == '"' || c == '\\') {
      out += '\\';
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
  return WithSeparator(Utf8Path(NativePath(viewerFile).parent_path() / "web"));
}

int64_t WebViewerSectors(const std::string& webFolder)
{
  int64_t sectors = 0;
  for (const TWebViewerFile& file : WebViewerFiles) {
    std::error_code error;
    const auto size = std::filesystem::file_size(NativePath(webFolder + file.Path), error);
    if (!error) sectors += SectorsFor(static_cast<int64_t>(size));
  }
  return sectors;
}

std::string AlbumScript(const std::string& title, const std::vector<const TAlbum*>& albums)
{
  std::string out = "// The albums of this disc, for index.html.\nvar PictorvaleDisc = {\"title\":" + JsonString(title) +
                    ",\"albums\":[";
  for (size_t a = 0; a < albums.size(); ++a) {
    out += (a ? ",\n" : "\n") + std::string("{\"title\":") + JsonString(albums[a]->Title) + ",\"photos\":[";
    bool first = true;
    for (int i = 0; i < albums[a]->Project.Count(); ++i) {
      const TPhoto& photo = *albums[a]->Project.Photo(i);
      const std::string name = BareName(photo.ImageFile);
      if (!IsSafeBareName(name)) continue;
      out += first ? "\n" : ",\n";
      first = false;
      AppendPhoto(out, photo, name);
    }
    out += "]}";
  }
  return out + "]};\n";
}

} // namespace pv
