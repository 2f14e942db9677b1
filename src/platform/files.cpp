/*
 * Cuts and joins file names, lists album files, and reads or replaces files. Names stored in a
 * collection go through JoinStoredName, which reduces them to their bare part, while names from a
 * folder listing go through JoinLocalName, which refuses instead of cutting. Refused joins return
 * an empty string and failed reads or writes return false, so callers must test the result.
 */
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "platform/ospath.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

namespace pv {

std::string BareName(std::string_view path)
{
  // "C:\Pics\a.jpg" gives "a.jpg"; a path ending in a separator gives an empty name, which
  // IsSafeBareName refuses.
  const auto cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool IsSafeBareName(std::string_view name)
{
  // The explicit length 3 keeps the NUL among the characters searched for; without it the set
  // would end before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

std::string JoinStoredName(const std::string& folder, std::string_view storedName)
{
  const std::string bare = BareName(storedName);
  if (!IsSafeBareName(bare)) return {};
  const std::string path = WithSeparator(folder) + bare;
  // A collection copied from Windows stores its names in Windows-1252, while the files it
  // was copied to are named in UTF-8 here.
  if (!IsValidUtf8(bare) && !FileExists(path)) {
    // The decoded name is used only if that file exists; when neither does, the caller gets the
    // path with the stored bytes.
    const std::string decoded = WithSeparator(folder) + Windows1252ToUtf8(bare);
    if (FileExists(decoded)) return decoded;
  }
  return path;
}

std::string LocalFileName(const std::string& path)
{
  return Utf8Path(NativePath(path).filename());
}

std::string JoinLocalName(const std::string& folder, const std::string& name)
{
  const bool single = !name.empty() && name != "." && name != ".." && LocalFileName(name) == name &&
                      name.find('\0') == std::string::npos;
  return single ? WithSeparator(folder) + name : std::string();
}

std::string WithSeparator(std::string folder)
{
  if (folder.empty() || !IsPathSeparator(folder.back())) folder += '/';
  return folder;
}

std::vector<std::string> ListAlbumFiles(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code ec;
  // An error ends the loop: an unreadable folder gives an empty list, a later failure the names
  // found so far.
  for (fs::directory_iterator it(NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8Path(it->path().filename());
    if (name.size() < 4) continue;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    std::error_code typeError;
    if (ext == ".alb" && it->is_regular_file(typeError)) names.push_back(name);
  }
  return names;
}

bool FileExists(const std::string& path)
{
  std::error_code ec;
  return fs::exists(NativePath(path), ec);
}

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
  // One write may take only part of the bytes, so the loop goes on with the rest and repeats a
  // call that a signal interrupted.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

} // namespace

std::string TemporaryNameBeside(const std::string& path)
{
  static std::atomic<unsigned> counter{0};
  const fs::path target = NativePath(path);
  std::string hidden(".");
  hidden += Utf8Path(target.filename());
  // For "a.alb", process 4711 gets ".a.alb.tmp4711-0" first and then "-1"; the atomic counter
  // keeps threads apart.
  hidden += ".tmp" + std::to_string(ProcessId()) + "-" + std::to_string(counter++);
  return Utf8Path(target.parent_path() / NativePath(hidden));
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
  const std::string temp = TemporaryNameBeside(path);
  const int fd = CreateNewFile(temp);
  if (fd < 0) return false;
  // The flush comes before the rename, so that the final name does not lead to data still missing
  // from the disk after a crash.
  const bool written = WriteAll(fd, bytes) && FlushToDisk(fd);
  // Closed even when writing failed, and a failing close also keeps the old file in place.
  const bool closed = ::close(fd) == 0;
  if (written && closed && RenameOver(temp, path)) return true;
  UnlinkFile(temp);
  return false;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
  const fs::path native = NativePath(path);
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  try {
    // In one read of the size the file has now, not byte by byte (which took a batch of camera
    // photos a tenth of its time); whatever the file has grown by since comes after.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(native, ec);
    bytes.resize(ec ? 0 : static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // The stream is still good only if the full size was read; a shorter read has set its end and
    // fail flags. With an unknown size, nothing was read above and this line fetches the whole
    // file.
    if (in) bytes.append(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {  // a folder of that name opens but cannot be read
    return false;
  }
  return !in.bad();
}

bool ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes)
{
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return false;
  // The buffer takes limit bytes up front and shrinks later: a 10-byte file with limit 64 succeeds
  // with 10 bytes.
  bytes.resize(limit);
  try {
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
  } catch (const std::ios_base::failure&) {
    return false;
  }
  if (in.bad()) return false;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

} // namespace pv
