#pragma once
// Where file names cross into the operating system.
//
// Text rule: every path and name inside the program is UTF-8. On Windows each one reaches the
// system as UTF-16, through the wide ("W") calls and the wide C runtime, and comes back from it
// the same way; narrow calls there would read the ANSI code page and lose or mangle any
// character outside it. Elsewhere the bytes go to the system as they are.
//
// Files are always opened in binary mode (Windows' text mode turns each 0x0A byte into
// 0x0D 0x0A and stops reading at 0x1A) and never handed on to child programs.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace pv {

std::filesystem::path NativePath(const std::string& Path);
std::string Utf8Path(const std::filesystem::path& Path);

#ifdef _WIN32
// UTF-8 to UTF-16 and back, for the wide calls.
std::wstring WideText(std::string_view Text);
std::string Utf8Text(std::wstring_view Text);
#endif

// '/', and on Windows also '\'.
bool IsPathSeparator(char C);
// The position of the last separator of Path, or npos.
size_t LastPathSeparator(std::string_view Path);

// A descriptor for reading, or -1.
int OpenForReading(const std::string& Path);
// The same as a C stream, or null.
std::FILE* OpenStreamForReading(const std::string& Path);
// A new file for writing, or -1 when it exists already or cannot be made.
int CreateNewFile(const std::string& Path);
// Forces the file's data onto the disk.
bool FlushToDisk(int Fd);
// The system's folder for temporary files.
std::string TemporaryFolder();
// Makes a new folder named Pattern, its last six characters "XXXXXX" replaced by ones that make
// the name unique (as mkdtemp does). False when none could be made; errno says why.
bool MakeUniqueFolder(std::string& Pattern);
// Renames From to To, replacing a file To in one step. On failure errno tells why.
bool RenameOver(const std::string& From, const std::string& To);
bool UnlinkFile(const std::string& Path);

struct TFileStatus {
  bool Regular = false;
  bool Directory = false;
  int64_t Size = 0;
  std::time_t WriteTime = 0;
};

// Follows links. False when Path does not exist or cannot be looked at.
bool FileStatusOf(const std::string& Path, TFileStatus& Status);

// The size of the open file, or -1.
int64_t OpenFileSize(int Fd);

int ProcessId();

} // namespace pv
