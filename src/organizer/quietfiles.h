#pragma once
// File operations whose failure the organizer does not report: the file simply stays as it was.
#include <string>

namespace pv {

void RemoveFile(const std::string& path);
// Copies over an existing target; false when nothing was copied.
bool CopyFileOver(const std::string& from, const std::string& to);
// Copies only when no file of the target's name exists yet.
void CopyFileIfFree(const std::string& from, const std::string& to);

} // namespace pv
