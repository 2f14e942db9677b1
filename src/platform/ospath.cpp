/*
 * Passes UTF-8 paths to the operating system through two sets of functions with the same
 * signatures, one for Windows and one for POSIX, so callers need no platform tests of their own.
 * On Windows each path goes through WideText on its way to a wide call, and Utf8Text brings
 * results back. Failures are reported by return value, with errno as the common place for the
 * reason; the Windows rename fills it by hand.
 */
#include "platform/ospath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace pv {

#ifdef _WIN32

std::wstring WideText(std::string_view Text)
{
  if (Text.empty()) return {};
  // The first call has no buffer and only returns the length needed; the second fills a string of
  // that size. Because the input size is passed explicitly, no terminating zero is counted or
  // written.
  const int length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), wide.data(), length);
  return wide;
}

std::string Utf8Text(std::wstring_view Text)
{
  if (Text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::filesystem::path NativePath(const std::string& Path) { return WideText(Path); }

std::string Utf8Path(const std::filesystem::path& Path) { return Utf8Text(Path.native()); }

bool IsPathSeparator(char C) { return C == '/' || C == '\\'; }

size_t LastPathSeparator(std::string_view Path) { return Path.find_last_of("/\\"); }

int OpenForReading(const std::string& Path)
{
  return ::_wopen(WideText(Path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

std::FILE* OpenStreamForReading(const std::string& Path) { return ::_wfopen(WideText(Path).c_str(), L"rbN"); }

int CreateNewFile(const std::string& Path)
{
  // _O_EXCL joins the test for an existing file and its creation into one step, so two writers
  // cannot both get the same new file.
  return ::_wopen(WideText(Path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

bool FlushToDisk(int Fd) { return ::_commit(Fd) == 0; }

bool MakeUniqueFolder(std::string& Pattern)
{
  if (!Pattern.ends_with("XXXXXX")) {
    errno = EINVAL;
    return false;
  }
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Overwrites the same six places on each attempt, so Pattern keeps its length. The 36 is 26
    // letters plus 10 digits and leaves out the array's terminating zero.
    for (size_t i = Pattern.size() - 6; i < Pattern.size(); ++i) Pattern[i] = Letters[random() % 36];
    if (::_wmkdir(WideText(Pattern).c_str()) == 0) return true;
    // Only a name already in use is worth another draw; a missing parent or a denied access would
    // fail the same way every time.
    if (errno != EEXIST) return false;
  }
  // After 100 collisions errno still holds EEXIST from the last attempt, so the caller gets a
  // reason here too.
  return false;
}

bool RenameOver(const std::string& From, const std::string& To)
{
  // std::rename (and _wrename) refuse to replace an existing file on Windows.
  if (MoveFileExW(WideText(From).c_str(), WideText(To).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  // MoveFileExW reports through GetLastError and leaves errno alone, so the usual causes are
  // translated to the codes a POSIX rename would give; anything else becomes EIO.
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO;
  }
  return false;
}

bool UnlinkFile(const std::string& Path) { return ::_wunlink(WideText(Path).c_str()) == 0; }

bool FileStatusOf(const std::string& Path, TFileStatus& Status)
{
  struct _stat64 info {};
  if (::_wstat64(WideText(Path).c_str(), &info) != 0) return false;
  Status = {(info.st_mode & _S_IFMT) == _S_IFREG, (info.st_mode & _S_IFMT) == _S_IFDIR, info.st_size,
            static_cast<std::time_t>(info.st_mtime)};
  return true;
}

int64_t OpenFileSize(int Fd)
{
  struct _stat64 info {};
  return ::_fstat64(Fd, &info) == 0 ? info.st_size : -1;
}

int ProcessId() { return ::_getpid(); }

#else

std::filesystem::path NativePath(const std::string& Path) { return Path; }

std::string Utf8Path(const std::filesystem::path& Path) { return Path.native(); }

bool IsPathSeparator(char C) { return C == '/'; }

size_t LastPathSeparator(std::string_view Path) { return Path.rfind('/'); }

int OpenForReading(const std::string& Path) { return ::open(Path.c_str(), O_RDONLY | O_CLOEXEC); }

std::FILE* OpenStreamForReading(const std::string& Path) { return std::fopen(Path.c_str(), "rbe"); }

int CreateNewFile(const std::string& Path)
{
  // The process's umask takes bits away from 0666; with a umask of 022 the file gets 0644.
  return ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool FlushToDisk(int Fd) { return ::fsync(Fd) == 0; }

// mkdtemp writes the six new characters into the string's own buffer; the length does not change,
// so Pattern remains consistent.
bool MakeUniqueFolder(std::string& Pattern) { return ::mkdtemp(Pattern.data()) != nullptr; }

// POSIX rename replaces an existing target by itself, so no flag is needed as on Windows.
bool RenameOver(const std::string& From, const std::string& To) { return std::rename(From.c_str(), To.c_str()) == 0; }

bool UnlinkFile(const std::string& Path) { return ::unlink(Path.c_str()) == 0; }

bool FileStatusOf(const std::string& Path, TFileStatus& Status)
{
  struct stat info {};
  if (::stat(Path.c_str(), &info) != 0) return false;
  Status = {S_ISREG(info.st_mode), S_ISDIR(info.st_mode), info.st_size, info.st_mtime};
  return true;
}

int64_t OpenFileSize(int Fd)
{
  struct stat info {};
  return ::fstat(Fd, &info) == 0 ? info.st_size : -1;
}

int ProcessId() { return ::getpid(); }

#endif

std::string TemporaryFolder()
{
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
#ifdef _WIN32
  // The error_code overload does not throw when the system names no usable folder; the current
  // folder then stands in.
  return error ? std::string(".") : Utf8Path(temp);
#else
  return error ? std::string("/tmp") : Utf8Path(temp);
#endif
}

} // namespace pv
