/*
 * Edits a few properties of an XMP packet in place, by text search rather than by parsing the XML.
 * A payload is first checked for the XMP signature; then the prefixes bound to a namespace are
 * collected, and each value found under such a prefix is overwritten. Properties the packet lacks
 * are not added, and payloads of other kinds stay untouched.
 */
#include "imaging/xmp.h"

#include <vector>

namespace pv {

namespace {

// The explicit length counts the closing NUL as part of the signature; a view built from the bare
// literal would stop before it.
constexpr std::string_view XmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view TiffNamespace = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view ExifNamespace = "http://ns.adobe.com/exif/1.0/";
// A segment's payload cannot be longer.
constexpr std::size_t MaxPayload = 0xFFFF - 2;

bool IsNameChar(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':' || (c & 0x80);
}

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The prefixes the packet binds to the namespace: writers mostly use "tiff" and "exif", but
// the binding is what counts.
std::vector<std::string> PrefixesOf(std::string_view xmp, std::string_view uri)
{
  // Holds copies, not views, because SetProperty changes the packet while it walks this list.
  std::vector<std::string> prefixes;
  for (std::size_t at = xmp.find("xmlns:"); at != std::string_view::npos; at = xmp.find("xmlns:", at + 1)) {
    std::size_t end = at + 6;
    while (end < xmp.size() && IsNameChar(xmp[end])) ++end;
    std::size_t value = end;
    while (value < xmp.size() && IsSpace(xmp[value])) ++value;
    if (value >= xmp.size() || xmp[value] != '=') continue;
    ++value;
    while (value < xmp.size() && IsSpace(xmp[value])) ++value;
    if (value >= xmp.size() || (xmp[value] != '"' && xmp[value] != '\'')) continue;
    const char quote = xmp[value];
    // The closing quote must follow directly, so a longer namespace with the same beginning does
    // not match. The second substr runs only after the first comparison succeeds, which keeps its
    // start within the packet.
    if (xmp.substr(value + 1, uri.size()) == uri && xmp.substr(value + 1 + uri.size(), 1) == std::string_view(&quote, 1))
      prefixes.emplace_back(xmp.substr(at + 6, end - at - 6));
  }
  return prefixes;
}

// Replaces the value of every prefix:name, written as an attribute (name="6") or as an
// element (<name>6</name>), with value.
void SetProperty(std::string& xmp, std::string_view uri, std::string_view name, const std::string& value)
{
  for (const std::string& prefix : PrefixesOf(xmp, uri)) {
    const std::string qualified = prefix + ":" + std::string(name);
    for (std::size_t at = xmp.find(qualified); at != std::string::npos; at = xmp.find(qualified, at + 1)) {
      const std::size_t end = at + qualified.size();
      // Skips longer names that merely begin with this one, and ensures that the bytes before and
      // after the match exist for the tests below.
      if (at == 0 || end >= xmp.size() || IsNameChar(xmp[end])) continue;
      std::size_t first = 0, last = 0;  // the value's bytes
      if (xmp[at - 1] == '<') {
        const std::size_t open = xmp.find('>', end);
        if (open == std::string::npos || xmp[open - 1] == '/') continue;
        first = open + 1;
        last = xmp.find('<', first);
        // The next tag must be this element's own closing tag, so a value made of nested elements
        // is left alone.
        if (last == std::string::npos || xmp.compare(last, 2 + qualified.size(), "</" + qualified) != 0) continue;
      } else if (IsSpace(xmp[at - 1])) {
        std::size_t p = end;
        while (p < xmp.size() && IsSpace(xmp[p])) ++p;
        if (p >= xmp.size() || xmp[p] != '=') continue;
        ++p;
        while (p < xmp.size() && IsSpace(xmp[p])) ++p;
        if (p >= xmp.size() || (xmp[p] != '"' && xmp[p] != '\'')) continue;
        first = p + 1;
        last = xmp.find(xmp[p], first);
        if (last == std::string::npos) continue;
      } else {
        continue;
      }
      // A value that would push the whole payload, signature included, over the segment limit is
      // not written; the old one stays.
      if (xmp.size() - (last - first) + value.size() > MaxPayload) continue;
      // The value lies after at, so the search can resume at at + 1 even when the replacement
      // changes the length, as 1920 to 640 does.
      xmp.replace(first, last - first, value);
    }
  }
}

} // namespace

bool IsXmpPayload(std::string_view payload)
{
  // substr shortens itself to what is there, so a payload shorter than the signature compares
  // unequal instead of throwing.
  return payload.substr(0, XmpHeader.size()) == XmpHeader;
}

void MakeXmpUpright(std::string& payload)
{
  // Orientation 1 tells viewers to show the pixels as stored, so the pixels must be upright
  // already.
  if (IsXmpPayload(payload)) SetProperty(payload, TiffNamespace, "Orientation", "1");
}

void SetXmpPixelSize(std::string& payload, int width, int height)
{
  if (!IsXmpPayload(payload)) return;
  SetProperty(payload, ExifNamespace, "PixelXDimension", std::to_string(width));
  SetProperty(payload, ExifNamespace, "PixelYDimension", std::to_string(height));
  SetProperty(payload, TiffNamespace, "ImageWidth", std::to_string(width));
  SetProperty(payload, TiffNamespace, "ImageLength", std::to_string(height));
}

} // namespace pv
