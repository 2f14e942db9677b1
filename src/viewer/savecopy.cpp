#include "viewer/savecopy.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pv::viewer {

std::string JpegTargetName(const std::string& chosen)
{
  const std::size_t nameStart = chosen.find_last_of('/') == std::string::npos ? 0 : chosen.find_last_of('/') + 1;
  const std::size_t dot = chosen.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart) return chosen + ".jpg";
  std::string extension = chosen.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == "jpg" ? chosen : chosen.substr(0, dot) + ".jpg";
}

void CopyImageFile(const std::string& source, const std::string& target)
{
  if (source.empty()) throw std::runtime_error("The photo names no image file that could be copied.");
  std::error_code error;
  if (!fs::is_regular_file(source, error))
    throw std::runtime_error("Cannot read " + source + ": " +
                             (error ? error.message() : std::string("no such image file")) + ".");
  // Copied beside the target first, so a failure half way leaves the user's file untouched.
  const fs::path final(target);
  std::string hidden(".");  // appended piecewise: "." + name trips a false -Wrestrict in GCC 12
  hidden += final.filename().string();
  hidden += ".part";
  const fs::path partial = final.parent_path() / hidden;
  if (!fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error)) {
    fs::remove(partial, error);
    throw std::runtime_error("Cannot copy " + source + " to " + target + ": " + error.message() + ".");
  }
  fs::rename(partial, final, error);
  if (error) {
    const std::string cause = error.message();
    fs::remove(partial, error);
    throw std::runtime_error("Cannot write " + target + ": " + cause + ".");
  }
}

} // namespace pv::viewer
