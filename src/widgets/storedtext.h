#pragma once
// Album texts (titles, captions) for showing in widgets.
#include <string_view>

#include <QString>

#include "model/storedtext.h"

namespace pv {

inline QString StoredQText(std::string_view stored)
{
  return QString::fromStdString(StoredTextUtf8(stored));
}

} // namespace pv
