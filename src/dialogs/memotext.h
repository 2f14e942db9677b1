#pragma once
// Notes lines to and from the text of a memo.
#include <string>
#include <vector>

#include <QString>

namespace pv {

// The lines joined by line breaks, as the memo shows them for editing.
QString MemoText(const std::vector<std::string>& lines);
// The memo's lines; an empty memo has none.
std::vector<std::string> MemoLines(const QString& text);

} // namespace pv
