#include "iso/imagetree.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/ospath.h"

namespace pv {

namespace fs = std::filesystem;

void AddFolderTree(TDiscLayout& Layout, const std::string& Folder, const std::string& Destination)
{
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(NativePath(Folder), error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  if (error) throw std::runtime_error("can't read folder \"" + Folder + "\": " + error.message());
  std::sort(entries.begin(), entries.end());

  const std::string parent = Destination == "\\" ? std::string() : Destination;
  for (const fs::directory_entry& entry : entries) {
    std::string name = Utf8Path(entry.path().filename());
    if (entry.is_directory(error) && !entry.is_symlink(error)) {
      std::replace(name.begin(), name.end(), '\\', '_');
      const std::string path = parent + "\\" + name;
      if (Layout.ForceLayoutDirectory(path)) AddFolderTree(Layout, Utf8Path(entry.path()), path);
    } else {
      Layout.AddFileToLayout(Destination, Utf8Path(entry.path()));
    }
  }
}

} // namespace pv
