/*
 * Turns the names stored on a disc into paths under its root, and reads the title and the images
 * through them. Every path is looked up by FindInFolder, which refuses a name that is not a bare
 * one, prefers the exact spelling and then searches for another letter case. An empty path
 * therefore means a refused name, while a missing file comes back as an ordinary path that fails
 * when it is opened.
 */
#include "viewer/disc.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "imaging/jpegfile.h"
#include "platform/files.h"
#include "platform/ospath.h"

namespace pv::viewer {

namespace {

// A title is one short line; reading a few kilobytes of a huge file is enough for it.
constexpr std::size_t MaxTitleBytes = 4096;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // cast keeps bytes above 127 from reaching tolower as negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

} // namespace

std::string FindInFolder(const std::string& folder, std::string_view name)
{
  if (!IsSafeBareName(name)) return {};
  const std::string exact = WithSeparator(folder) + std::string(name);
  std::error_code error;
  if (std::filesystem::exists(NativePath(exact), error)) return exact;
  // An error while opening or stepping through the folder ends the search without throwing, and
  // the exact path is returned as if nothing had matched.
  for (std::filesystem::directory_iterator it(NativePath(folder), error), end; !error && it != end; it.increment(error)) {
    // A link could lead off the disc; only the disc's own entries are taken.
    if (it->is_symlink(error)) continue;
    const std::string entry = Utf8Path(it->path().filename());
    if (SameIgnoringCase(entry, name)) return WithSeparator(folder) + entry;
  }
  return exact;
}

bool ReadDiscTitle(const std::string& rootDir, std::string& title)
{
  const std::string path = FindInFolder(rootDir, "title.txt");
  std::error_code error;
  if (!std::filesystem::is_regular_file(NativePath(path), error)) return false;  // a folder or a pipe holds no title
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return false;
  std::string bytes(MaxTitleBytes, '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  if (in.bad()) return false;
  // A file shorter than the buffer sets eofbit and failbit but not badbit, so it gets here and is
  // cut to what was read. "Rome\r\nItaly" gives "Rome"; without a line break the title is
  // everything read.
  bytes.resize(std::size_t(in.gcount()));
  title = bytes.substr(0, bytes.find_first_of("\r\n"));
  return true;
}

std::string DiscImagePath(const std::string& rootDir, std::string_view imageFile)
{
  return FindInFolder(FindInFolder(rootDir, "Images"), BareName(imageFile));
}

std::string DiscThumbPath(const std::string& rootDir, std::string_view imageFile)
{
  return FindInFolder(FindInFolder(rootDir, "Thumbs"), BareName(imageFile));
}

TBitmap32 LoadDiscImage(const std::string& rootDir, const std::string& imageFile)
{
  TBitmap32 image;
  LoadDiscImage(rootDir, imageFile, image, {});
  return image;
}

void LoadDiscImage(const std::string& rootDir, const std::string& imageFile, TBitmap32& into, TImageSize fitBox)
{
  const std::string path = DiscImagePath(rootDir, imageFile);
  if (path.empty()) throw std::runtime_error(Quoted(imageFile) + " does not name a file in the disc's Images folder.");
  LoadJpeg(path, into, fitBox);
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator)
{
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += separator;
    text += lines[i];
  }
  return text;
}

} // namespace pv::viewer
