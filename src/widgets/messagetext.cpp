/*
 * Decodes UTF-8, then replaces control characters and shortens lines one by one, before a modal
 * box shows the result as plain text.
 */
#include "widgets/messagetext.h"

#include <QStringList>

namespace pv {

namespace {

constexpr qsizetype MaxLineChars = 160;
constexpr qsizetype KeptAtEnd = 40;

} // namespace

QString MessageText(std::string_view text)
{
  // Splitting first keeps the line feeds, themselves control characters, from being replaced.
  QStringList lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split('\n');
  for (QString& line : lines) {
    for (QChar& c : line)
      if (c.category() == QChar::Other_Control && c != '\t') c = QChar::ReplacementCharacter;
    // A line of 200 becomes its first 119, the ellipsis and its last 40, 160 in all.
    if (line.size() > MaxLineChars)
      line = line.left(MaxLineChars - KeptAtEnd - 1) + QChar(0x2026) + line.right(KeptAtEnd);
  }
  return lines.join('\n');
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                        std::string_view text, QMessageBox::StandardButtons buttons)
{
  QMessageBox box(icon, caption, MessageText(text), buttons, parent);
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace pv
