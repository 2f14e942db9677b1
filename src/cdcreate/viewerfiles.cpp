/*
 * Collects the DLLs that have to travel with a Windows viewer and adds up the sectors they fill.
 * The viewer's path is cut at its last separator, its own folder is listed first and the plugin
 * folders below it after that; the sector count walks the same list. A folder that cannot be read
 * adds no files and raises no error.
 */
#include "cdcreate/viewerfiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "iso/layout.h"
#include "platform/files.h"
#include "platform/ospath.h"
#include "platform/sector.h"

namespace pv {

namespace {

// The plugin folders Qt looks for beside the program: the window system and the widget styles.
constexpr const char* PluginFolders[] = {"platforms", "styles"};

// The ending must be given in upper case, since only the name is converted. A name that is nothing
// but the ending does not match.
bool EndsWithUpper(const std::string& name, const std::string& ending)
{
  return name.size() > ending.size() && UpperCase(name.substr(name.size() - ending.size())) == ending;
}

std::vector<std::string> DllsIn(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(NativePath(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = Utf8Path(it->path().filename());
    if (it->is_regular_file(error) && EndsWithUpper(name, ".DLL")) names.push_back(name);
  }
  // Directory iteration has no defined order; sorting makes the list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

std::vector<TViewerCompanion> ViewerCompanions(const std::string& viewerFile)
{
  std::vector<TViewerCompanion> files;
  const size_t separator = LastPathSeparator(viewerFile);
  if (!EndsWithUpper(viewerFile.substr(separator == std::string::npos ? 0 : separator + 1), ".EXE")) return files;
  const std::string folder = separator == std::string::npos ? std::string() : viewerFile.substr(0, separator + 1);
  // A bare file name leaves folder empty: the working folder is listed, but the sources stay bare
  // names.
  for (const std::string& name : DllsIn(folder.empty() ? "." : folder)) files.push_back({"\\", folder + name});
  for (const char* plugins : PluginFolders) {
    const std::string pluginFolder = folder + plugins + "/";
    for (const std::string& name : DllsIn(pluginFolder))
      files.push_back({std::string("\\") + plugins, pluginFolder + name});
  }
  return files;
}

int64_t ViewerCompanionSectors(const std::string& viewerFile)
{
  int64_t sectors = 0;
  for (const TViewerCompanion& file : ViewerCompanions(viewerFile)) {
    TFileStatus status;
    if (FileStatusOf(file.Source, status)) sectors += SectorsFor(status.Size);
  }
  return sectors;
}

} // namespace pv
