/*
 * Walks a folder tree on disk depth first and enters what it finds into a layout. Each level reads
 * and sorts its whole folder before handling an entry, so the result does not depend on the order
 * the file system lists names in. The walk shares one chain of the folders it is inside of, which
 * exposes links that lead back, and one list of problems. A problem skips its entry but not the
 * rest; the list becomes a single exception at the end, when the layout already holds whatever
 * could be added.
 */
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
  // What can't be followed, all of it told at once.
  std::vector<std::string> Problems;

  void Folder(const std::string& Path, const std::string& Destination);
  // Whether Path is the image being written, whatever way it is reached.
  bool Excluded(const fs::path& Path) const
  {
    std::error_code error;
    // With an error_code, equivalent answers false instead of throwing when the paths can't be
    // compared, and the file is then added like any other.
    return !Options.Excluded.empty() && fs::equivalent(Path, NativePath(Options.Excluded), error);
  }
};

void TWalk::Folder(const std::string& Path, const std::string& Destination)
{
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  // A failure midway ends the loop with error still set, and the entries read so far are then
  // dropped: a folder's contents go in only if the listing was complete.
  for (fs::directory_iterator it(NativePath(Path), error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  if (error) return Problems.push_back("can't read folder \"" + Path + "\": " + error.message());
  std::sort(entries.begin(), entries.end());

  // The root's own "\" would double the separator: "\" and "a" must join to "\a", as "\a" and "b"
  // join to "\a\b".
  const std::string parent = Destination == "\\" ? std::string() : Destination;
  for (const fs::directory_entry& entry : entries) {
    if (Options.Stop && *Options.Stop) return;
    const std::string path = Utf8Path(entry.path());
    // The status of what a link leads to: links are followed.
    const fs::file_status status = fs::status(entry.path(), error);
    if (!fs::exists(status)) {
      std::error_code ignored;
      if (error == std::errc::too_many_symbolic_link_levels)
        Problems.push_back("link \"" + path + "\" leads to links that lead back to it, a loop");
      else if (fs::is_symlink(fs::symlink_status(entry.path(), ignored)))
        Problems.push_back("link \"" + path + "\" leads nowhere");
      else
        Problems.push_back("can't read \"" + path + "\"");
      continue;
    }
    if (fs::is_directory(status)) {
      // Only the folders above are compared, so two links to the same folder elsewhere are both
      // followed and its contents added twice. The comparison is by identity, not by spelling.
      const auto ancestor = std::find_if(Ancestors.begin(), Ancestors.end(), [&](const std::string& folder) {
        return fs::equivalent(entry.path(), NativePath(folder), error);
      });
      if (ancestor != Ancestors.end()) {
        Problems.push_back("link \"" + path + "\" leads back to \"" + *ancestor + "\", a loop");
        continue;
      }
      std::string name = Utf8Path(entry.path().filename());
      std::replace(name.begin(), name.end(), '\\', '_');
      const std::string layoutPath = parent + "\\" + name;
      if (!Layout.ForceLayoutDirectory(layoutPath)) continue;  // the layout keeps it in LeftOut
      // Pushing may move the strings, so the iterator found above is no longer valid from here. A
      // stopped or failed level still returns to the pop.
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
  // The top folder starts the chain, so a link back to it is found too.
  TWalk walk{Layout, Options, {Folder}, {}};
  walk.Folder(Folder, Destination);
  if (walk.Problems.empty()) return;
  std::string text;
  for (const std::string& problem : walk.Problems) text += (text.empty() ? "" : "\n") + problem;
  throw std::runtime_error(text);
}

} // namespace pv
