/*
 * Decodes the stored bytes afresh on each call, so an edit is compared with their readable form.
 */
#include "model/storedtext.h"

#include "platform/utf8.h"

namespace pv {

std::string StoredTextUtf8(std::string_view stored)
{
  if (IsValidUtf8(stored)) return std::string(stored);
  return Windows1252ToUtf8(stored);
}

void UpdateStoredText(std::string& stored, const std::string& edited)
{
  if (edited != StoredTextUtf8(stored)) stored = edited;
}

} // namespace pv
