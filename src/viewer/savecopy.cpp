#include "viewer/savecopy.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/files.h"
#include "platform/ospath.h"

namespace fs = std::filesystem;

namespace pv::viewer {

namespace {

// The system's reason for a failed call, or fallback when it left none.
std::string Cause(int code, const char* fallback)
{
  return code != 0 ? std::generic_category().message(code) : std::string(fallback);
}

} // namespace

std::string JpegTargetName(const std::string& chosen)
{
  const std::size_t nameStart = chosen.find_last_of('/') == std::string::npos ? 0 : chosen.find_last_of('/') + 1;
  const std::size_t dot = chosen.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart) return chosen + ".jpg";
  std::string extension = chosen.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (extension == "jpg") return chosen;
  // Cut at the first occurrence of the typed extension: "a.png.png" gives "a.jpg".
  return chosen.substr(0, chosen.find(chosen.substr(dot), nameStart)) + ".jpg";
}

void CopyImageFile(const std::string& source, const std::string& target)
{
  if (source.empty()) throw std::runtime_error("The photo names no image file that could be copied.");
  std::error_code error;
  if (!fs::is_regular_file(NativePath(source), error))
    throw std::runtime_error("Cannot read " + source + ": " +
                             (error ? error.message() : std::string("no such image file")) + ".");
  // The copy replaces the target whole or not at all, so a failure leaves the user's file untouched.
  std::string bytes;
  errno = 0;
  if (!ReadWholeFile(source, bytes)) {
    const std::string cause = Cause(errno, "cannot be read");
    throw std::runtime_error("Cannot copy " + source + " to " + target + ": " + cause + ".");
  }
  errno = 0;
  if (!WriteFileAtomically(target, bytes)) {
    const std::string cause = Cause(errno, "cannot be written");
    throw std::runtime_error("Cannot write " + target + ": " + cause + ".");
  }
}

} // namespace pv::viewer
