/*
 * Converts between UTF-8 bytes and code points. DecodeUtf8 holds the validity rules, and
 * IsValidUtf8 merely runs it to the end of the text; AppendUtf8 is the encoder that
 * Windows1252ToUtf8 feeds byte by byte, and it does not check its argument.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace pv {

long DecodeUtf8(std::string_view text, size_t& i)
{
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (extra < 0) return -1;
  // Keeps the lead byte's payload bits: five, four or three for 1, 2 or 3 extra bytes. E2 82 AC
  // starts with 2, becomes 82h, then 20ACh.
  long code = lead & (0x3F >> extra);
  const size_t start = i;
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Going back to just after the lead byte lets the next call examine the byte that broke the
      // sequence, which may start a valid character.
      i = start;
      return -1;
    }
    code = code << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  static const long minimum[] = {0, 0x80, 0x800, 0x10000};
  // The length must be the shortest possible: E0 80 80 decodes to 0, below the 800h that three
  // bytes require, and is refused.
  if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    i = start;
    return -1;
  }
  return code;
}

bool IsValidUtf8(std::string_view text)
{
  for (size_t i = 0; i < text.size();)
    if (DecodeUtf8(text, i) < 0) return false;
  return true;
}

namespace {

// Windows-1252 at 80h-9Fh; the five unassigned bytes map to the C1 controls, as Windows does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

std::string Windows1252ToUtf8(std::string_view bytes)
{
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto b = static_cast<uint8_t>(byte);
    // Outside 80h-9Fh the byte value is already the code point.
    AppendUtf8(text, b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : b);
  }
  return text;
}

void AppendUtf8(std::string& out, char32_t c)
{
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace pv
