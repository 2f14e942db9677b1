/*
 * Uses the forms of the std::filesystem calls that take an error code, so a missing, locked or
 * existing file raises no exception, and an empty path is skipped before any call.
 */
#include "organizer/quietfiles.h"

#include <filesystem>
#include <system_error>

#include "platform/ospath.h"

namespace pv {

void RemoveFile(const std::string& path)
{
  std::error_code error;
  if (!path.empty()) std::filesystem::remove(NativePath(path), error);
}

bool CopyFileOver(const std::string& from, const std::string& to)
{
  std::error_code error;
  return !from.empty() && !to.empty() &&
         std::filesystem::copy_file(NativePath(from), NativePath(to), std::filesystem::copy_options::overwrite_existing,
                                    error);
}

void CopyFileIfFree(const std::string& from, const std::string& to)
{
  // The code is filled but not read: an existing target counts as an error here and is left
  // untouched.
  std::error_code error;
  if (!from.empty() && !to.empty())
    std::filesystem::copy_file(NativePath(from), NativePath(to), std::filesystem::copy_options::none, error);
}

} // namespace pv
