#include "model/storedtext.h"

#include <cstdint>

#include "platform/utf8.h"

namespace pv {

namespace {

// Windows-1252 at 80h-9Fh; the five unassigned bytes map to the C1 controls, as Windows does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

std::string StoredTextUtf8(std::string_view stored)
{
  if (IsValidUtf8(stored)) return std::string(stored);
  std::string text;
  text.reserve(stored.size() * 2);
  for (const char byte : stored) {
    const auto b = static_cast<uint8_t>(byte);
    AppendUtf8(text, b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : b);
  }
  return text;
}

void UpdateStoredText(std::string& stored, const std::string& edited)
{
  if (edited != StoredTextUtf8(stored)) stored = edited;
}

} // namespace pv
