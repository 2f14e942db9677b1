/*
 * Converts notes between a list of lines and one text with newlines.
 */
#include "dialogs/memotext.h"

#include <QStringList>

namespace pv {

QString MemoText(const std::vector<std::string>& lines)
{
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  return text.join(QLatin1Char('\n'));
}

std::vector<std::string> MemoLines(const QString& text)
{
  std::vector<std::string> lines;
  // Splitting an empty text would yield one empty line instead of none.
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

} // namespace pv
