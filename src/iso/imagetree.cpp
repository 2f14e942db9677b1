#include "iso/imagetree.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace pv {

namespace fs = std::filesystem;

namespace {

using TFileId = std::pair<dev_t, ino_t>;

struct TWalk {
  TDiscLayout& Layout;
  const TFolderTreeOptions& Options;
  bool HasExcluded = false;
  TFileId Excluded{};
  // The folders from the top down to the one being read, to find links that lead back.
  std::vector<std::pair<TFileId, std::string>> Ancestors;

  void Folder(const std::string& Path, const std::string& Destination);
};

void TWalk::Folder(const std::string& Path, const std::string& Destination)
{
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(Path, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  if (error) throw std::runtime_error("can't read folder \"" + Path + "\": " + error.message());
  std::sort(entries.begin(), entries.end());

  const std::string parent = Destination == "\\" ? std::string() : Destination;
  for (const fs::directory_entry& entry : entries) {
    if (Options.Stop && *Options.Stop) return;
    const std::string path = entry.path().string();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) throw std::runtime_error("link \"" + path + "\" leads nowhere");
      throw std::runtime_error("can't read \"" + path + "\"");
    }
    const TFileId id{info.st_dev, info.st_ino};
    if (S_ISDIR(info.st_mode)) {
      for (const auto& [ancestor, ancestorPath] : Ancestors)
        if (ancestor == id) throw std::runtime_error("link \"" + path + "\" leads back to \"" + ancestorPath + "\", a loop");
      std::string name = entry.path().filename().string();
      std::replace(name.begin(), name.end(), '\\', '_');
      const std::string layoutPath = parent + "\\" + name;
      if (!Layout.ForceLayoutDirectory(layoutPath)) continue;  // the layout keeps it in LeftOut
      Ancestors.push_back({id, path});
      Folder(path, layoutPath);
      Ancestors.pop_back();
    } else if (HasExcluded && id == Excluded) {
      Layout.Log("LEFT OUT \"" + path + "\": IT IS THE IMAGE BEING WRITTEN", 3);
    } else {
      Layout.AddFileToLayout(Destination, path);
    }
  }
}

} // namespace

void AddFolderTree(TDiscLayout& Layout, const std::string& Folder, const std::string& Destination,
                   const TFolderTreeOptions& Options)
{
  TWalk walk{Layout, Options, false, {}, {}};
  struct stat info {};
  if (!Options.Excluded.empty() && ::stat(Options.Excluded.c_str(), &info) == 0) {
    walk.HasExcluded = true;
    walk.Excluded = {info.st_dev, info.st_ino};
  }
  if (::stat(Folder.c_str(), &info) == 0) walk.Ancestors.push_back({{info.st_dev, info.st_ino}, Folder});
  walk.Folder(Folder, Destination);
}

} // namespace pv
