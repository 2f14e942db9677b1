#include "iso/imagetree.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/ospath.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

struct TWalk {
  TDiscLayout& Layout;
  const TFolderTreeOptions& Options;
  // The folders from the top down to the one being read, to find links that lead back.
  std::vector<std::string> Ancestors;

  void Folder(const std::string& Path, const std::string& Destination);
  // Whether Path is the image being written, whatever way it is reached.
  bool Excluded(const fs::path& Path) const
  {
    std::error_code error;
    return !Options.Excluded.empty() && fs::equivalent(Path, NativePath(Options.Excluded), error);
  }
};

void TWalk::Folder(const std::string& Path, const std::string& Destination)
{
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(NativePath(Path), error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  if (error) throw std::runtime_error("can't read folder \"" + Path + "\": " + error.message());
  std::sort(entries.begin(), entries.end());

  const std::string parent = Destination == "\\" ? std::string() : Destination;
  for (const fs::directory_entry& entry : entries) {
    if (Options.Stop && *Options.Stop) return;
    const std::string path = Utf8Path(entry.path());
    // The status of what a link leads to: links are followed.
    const fs::file_status status = fs::status(entry.path(), error);
    if (!fs::exists(status)) {
      if (fs::is_symlink(fs::symlink_status(entry.path(), error))) throw std::runtime_error("link \"" + path + "\" leads nowhere");
      throw std::runtime_error("can't read \"" + path + "\"");
    }
    if (fs::is_directory(status)) {
      for (const std::string& ancestor : Ancestors)
        if (fs::equivalent(entry.path(), NativePath(ancestor), error))
          throw std::runtime_error("link \"" + path + "\" leads back to \"" + ancestor + "\", a loop");
      std::string name = Utf8Path(entry.path().filename());
      std::replace(name.begin(), name.end(), '\\', '_');
      const std::string layoutPath = parent + "\\" + name;
      if (!Layout.ForceLayoutDirectory(layoutPath)) continue;  // the layout keeps it in LeftOut
      Ancestors.push_back(path);
      Folder(path, layoutPath);
      Ancestors.pop_back();
    } else if (Excluded(entry.path())) {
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
  TWalk walk{Layout, Options, {Folder}};
  walk.Folder(Folder, Destination);
}

} // namespace pv
