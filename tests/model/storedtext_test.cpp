/*
 * Tests that stored bytes are shown as UTF-8, read as Windows-1252 where they are not valid UTF-8,
 * and rewritten when the text changes.
 */
#include "model/storedtext.h"

#include <gtest/gtest.h>

namespace pv {
namespace {

TEST(StoredText, ValidUtf8StaysAndEverythingElseIsReadAsWindows1252)
{
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"Caf\xC3\xA9", "Café"},
      {"Caf\xE9", "Café"},
      {"\x80 \x84\x93\x9F", "€ „“Ÿ"},
      {"\x81", "\xC2\x81"},                   // unassigned in 1252: the C1 control
      {"\xC0\xAF", "À¯"},                     // overlong form
      {"\xED\xA0\x80", "í\xC2\xA0\xE2\x82\xAC"},  // a surrogate
      {"\xC3", "Ã"},                          // cut sequence
      {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},  // four-byte UTF-8
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(StoredTextUtf8(stored), shown) << stored;
}

TEST(StoredText, UnchangedEditKeepsTheStoredBytes)
{
  std::string stored = "M\xFCller";
  // The stored byte FC already shows as ü, so the same text leaves it alone.
  UpdateStoredText(stored, "Müller");
  EXPECT_EQ(stored, "M\xFCller");
  // A real change stores the new text as UTF-8, where ü takes two bytes.
  UpdateStoredText(stored, "Müllers");
  EXPECT_EQ(stored, "Müllers");
}

} // namespace
} // namespace pv
