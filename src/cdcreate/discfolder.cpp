/*
 * Copies the tree of a disc layout into an ordinary folder. WriteLayoutToFolder checks target and
 * free space, lets TCopy fill a hidden folder beside the target, and renames that folder into
 * place at the end, so a failed or aborted copy does not leave a half-filled target.
 * TFolderNameProbe uses a similar hidden folder to find out, by creating files, which names the
 * target's file system accepts and tells apart.
 */
#include "cdcreate/discfolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "platform/files.h"
#include "platform/ospath.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

// The absolute target, without a trailing separator.
fs::path TargetPath(const std::string& target)
{
  fs::path path = fs::absolute(NativePath(target)).lexically_normal();
  // "/a/b/" has an empty last part, and the callers build their hidden folder's name from that
  // part; the parent path is "/a/b", which ends in "b".
  if (!path.has_filename()) path = path.parent_path();  // "DIR/"
  return path;
}

// The layout marks a name without extension with a dot, which file systems do not keep.
std::string FolderName(const std::string& longName)
{
  // The dot goes if it is the last character and the first dot too: "README." becomes "README",
  // while "a.b." stays as it is.
  if (longName.size() > 1 && longName.back() == '.' && longName.find('.') == longName.size() - 1)
    return longName.substr(0, longName.size() - 1);
  return longName;
}

int64_t DirectoryBytes(const TDEntry& dir)
{
  int64_t bytes = 0;
  for (const TFEntry* entry : dir.Entries) bytes += entry->Directory ? DirectoryBytes(*entry->Directory) : entry->ISOLength;
  return bytes;
}

// Done runs on through the recursion and grows by the same ISOLength values that DirectoryBytes
// summed into Total, so it ends equal to Total.
struct TCopy {
  const TFolderProgress& Progress;
  int64_t Done = 0;
  int64_t Total = 0;

  void Directory(const TDEntry& dir, const fs::path& folder)
  {
    for (const TFEntry* entry : dir.Entries) {
      const fs::path path = folder / NativePath(FolderName(entry->LongName));
      std::error_code error;
      if (entry->Directory) {
        // create_directory also returns false, without an error, for a folder that is already
        // there; only a set error counts as failure.
        if (!fs::create_directory(path, error) && error)
          throw std::runtime_error("Cannot create the folder " + Utf8Path(path) + ": " + error.message());
        Directory(*entry->Directory, path);
        continue;
      }
      // Without an overwrite option copy_file fails on an existing file, so two entries with the
      // same name end the copy instead of replacing one another.
      if (!fs::copy_file(NativePath(entry->SourcePath), path, error))
        throw std::runtime_error("Cannot copy " + entry->SourcePath + " to " + Utf8Path(path) + ": " + error.message());
      Done += entry->ISOLength;
      // Progress is asked after each file, so an abort takes effect between files; the exception
      // leads to the cleanup in WriteLayoutToFolder.
      if (Progress && !Progress(Done, Total)) throw std::runtime_error("OPERATION ABORTED BY USER");
    }
  }
};

} // namespace

int64_t LayoutBytes(const TDiscLayout& layout)
{
  return DirectoryBytes(layout.Root());
}

void WriteLayoutToFolder(const TDiscLayout& layout, const std::string& target, const TFolderProgress& progress)
{
  if (!layout.LeftOut.empty()) throw std::runtime_error(layout.LeftOutText());
  const fs::path finalPath = TargetPath(target);
  const fs::path name = finalPath.filename();
  const fs::path parent = finalPath.parent_path();
  std::error_code error;
  if (fs::exists(finalPath, error) && !(fs::is_directory(finalPath, error) && fs::is_empty(finalPath, error)))
    throw std::runtime_error(Utf8Path(finalPath) + " already exists and is not an empty folder.");
  const int64_t total = LayoutBytes(layout);
  // Measured on the parent, since the target itself need not exist yet.
  const fs::space_info space = fs::space(parent, error);
  if (error) throw std::runtime_error("Cannot reach the folder " + Utf8Path(parent) + ": " + error.message());
  if (static_cast<uintmax_t>(total) > space.available)
    throw std::runtime_error("Not enough free space in " + Utf8Path(parent) + "!");

  // The hidden folder shares the target's parent, which lets the final rename move it without
  // copying the data again.
  std::string pattern = Utf8Path(parent / NativePath("." + Utf8Path(name) + "-XXXXXX"));
  if (!MakeUniqueFolder(pattern))
    throw std::runtime_error("Cannot create a folder in " + Utf8Path(parent) + ": " + std::strerror(errno));
  const fs::path partial = NativePath(pattern);
  try {
    fs::permissions(partial, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    TCopy copy{progress, 0, total};
    copy.Directory(layout.Root(), partial);
    // rename replaces an empty folder, never a full one (on Windows it replaces none).
#ifdef _WIN32
    fs::remove(finalPath, error);
#endif
    fs::rename(partial, finalPath);
  } catch (const std::exception& failure) {
    // The error_code overload keeps a failed cleanup from throwing over the failure being handled.
    fs::remove_all(partial, error);
    // A filesystem_error may name the hidden folder, so its reason is reported with the target's
    // path instead.
    if (dynamic_cast<const fs::filesystem_error*>(&failure))
      throw std::runtime_error("Cannot create the folder " + Utf8Path(finalPath) + ": " +
                               static_cast<const fs::filesystem_error&>(failure).code().message());
    throw;
  }
}

std::unique_ptr<TFolderNameProbe> TFolderNameProbe::Beside(const std::string& target)
{
  const fs::path path = TargetPath(target);
  std::string pattern = Utf8Path(path.parent_path() / NativePath("." + Utf8Path(path.filename()) + "-names-XXXXXX"));
  if (!MakeUniqueFolder(pattern)) return nullptr;
  return std::unique_ptr<TFolderNameProbe>(new TFolderNameProbe(WithSeparator(pattern)));
}

TFolderNameProbe::~TFolderNameProbe()
{
  std::error_code ignored;
  fs::remove_all(NativePath(FPath), ignored);
}

// Each accepted name stays behind as an empty file, so later names are tested against it: where
// case is ignored, "Photo" succeeds and "PHOTO" then returns false.
bool TFolderNameProbe::Take(const std::string& name)
{
  const int fd = CreateNewFile(FPath + name);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // The name exists already in another form, or the file system has no such name.
  if (errno == EEXIST || errno == EINVAL || errno == ENAMETOOLONG || errno == EILSEQ) return false;
  // FPath ends with a separator: the first parent_path strips it, the second gives the folder that
  // holds the probe.
  throw std::runtime_error("Cannot create a file in " + Utf8Path(NativePath(FPath).parent_path().parent_path()) + ": " +
                           std::strerror(errno));
}

} // namespace pv
