/*
 * Checks how MessageText makes raw bytes showable: UTF-8 is decoded, stray control characters are
 * replaced, and overlong text is shortened.
 */
#include <string>

#include <gtest/gtest.h>

#include "widgets/messagetext.h"

namespace pv {
namespace {

TEST(MessageTextTest, NamesFromOutsideShowWholeAndNarrow)
{
  using namespace std::string_literals;
  const std::string longName = "Cannot open " + std::string(5000, 'n') + ".jpg";
  // Keeps the first 119 characters (12 + 107) and the last 40 (36 + 4) around the ellipsis, so the
  // extension survives.
  const QString cut = QString("Cannot open ") + QString(107, 'n') + QChar(0x2026) + QString(36, 'n') + ".jpg";
  const struct {
    std::string Text;
    QString Shown;
  } cases[] = {
      {"Cannot open a.jpg", "Cannot open a.jpg"},
      {"Cannot open a\0b.jpg\nline two"s, QString("Cannot open a") + QChar(0xFFFD) + "b.jpg\nline two"},
      {longName, cut},
      {"Caf\xc3\xa9\tM\x1b", QString::fromUtf8("Caf\xc3\xa9\tM") + QChar(0xFFFD)},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageText(c.Text), c.Shown) << c.Text.substr(0, 40);
  EXPECT_EQ(cut.size(), 160);
}

} // namespace
} // namespace pv
