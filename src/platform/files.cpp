#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pv {

std::string BareName(std::string_view path)
{
  const auto cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool IsSafeBareName(std::string_view name)
{
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

std::string JoinStoredName(const std::string& folder, std::string_view storedName)
{
  const std::string bare = BareName(storedName);
  return IsSafeBareName(bare) ? WithSeparator(folder) + bare : std::string();
}

std::string WithSeparator(std::string folder)
{
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::vector<std::string> ListAlbumFiles(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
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
  return fs::exists(path, ec);
}

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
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
  const fs::path target(path);
  std::string hidden(".");
  hidden += target.filename().string();
  hidden += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  return (target.parent_path() / hidden).string();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
  const std::string temp = TemporaryNameBeside(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

} // namespace pv
