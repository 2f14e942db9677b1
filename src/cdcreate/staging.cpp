#include "cdcreate/staging.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "cdcreate/viewerfiles.h"
#include "model/albumlist.h"
#include "platform/files.h"
#include "platform/ospath.h"
#include "webviewer/albumscript.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

void WriteStagedFile(const std::string& path, const std::string& bytes)
{
  if (!WriteFileAtomically(path, bytes)) throw std::runtime_error("Cannot write the file " + path);
}

} // namespace

std::string ViewerFileIn(const std::string& programFolder)
{
  return WithSeparator(programFolder) + "Resources/" + ViewerFileName;
}

std::string ViewerMissingText(const std::string& viewerFile)
{
  return "The viewer program " + viewerFile + " is missing, so no disc is written.";
}

std::string AutorunText(const std::string& title, const std::string& viewerName)
{
  std::string text = "[autorun]\r\nopen=" + viewerName + "\r\nicon=" + viewerName + "\r\nlabel=" +
                     (title.empty() ? std::string("Photo Album Viewer") : title) + "\r\n";
  // Windows cannot start a viewer built for another system; AutoPlay offers the web viewer then.
  const bool windowsProgram = viewerName.size() > 4 && UpperCase(viewerName.substr(viewerName.size() - 4)) == ".EXE";
  if (!windowsProgram) text += "shellexecute=index.html\r\n";
  return text;
}

std::string TitleText(const std::string& title)
{
  return title + "\r\n";
}

std::string VolumeIdFor(const std::string& title)
{
  return title.empty() ? "Pictorvale" : title;
}

TStagingFolder::TStagingFolder()
{
  const std::string temp = TemporaryFolder();
  std::string pattern = WithSeparator(temp) + "pictorvale-cd-XXXXXX";
  if (!MakeUniqueFolder(pattern))
    throw std::runtime_error("Cannot create a temporary folder in " + temp + ": " + std::strerror(errno));
  FPath = WithSeparator(pattern);
}

TStagingFolder::~TStagingFolder()
{
  std::error_code ignored;
  fs::remove_all(NativePath(FPath), ignored);
}

void StageCDContents(TDiscLayout& layout, const TStagingFolder& folder, const TDiscContents& contents)
{
  WriteStagedFile(folder.AlbumListFile(), AlbumListBytes(contents.Albums));
  WriteStagedFile(folder.AutorunFile(), AutorunText(contents.Title, BareName(contents.ViewerFile)));
  if (!contents.Title.empty()) WriteStagedFile(folder.TitleFile(), TitleText(contents.Title));

  layout.AddFileToLayout("\\", folder.AutorunFile());
  if (!contents.Title.empty()) layout.AddFileToLayout("\\", folder.TitleFile());
  layout.AddFileToLayout("\\", contents.ViewerFile);
  for (const TViewerCompanion& file : ViewerCompanions(contents.ViewerFile)) {
    layout.ForceLayoutDirectory(file.DiscFolder);
    layout.AddFileToLayout(file.DiscFolder, file.Source);
  }
  layout.AddFileToLayout("\\", folder.AlbumListFile());
  layout.ForceLayoutDirectory("\\Images");
  layout.ForceLayoutDirectory("\\Thumbs");
  for (const TAlbum* album : contents.Albums) {
    for (int i = 0; i < album->Project.Count(); ++i) {
      const std::string& stored = album->Project.Photo(i)->ImageFile;
      const std::string image = JoinStoredName(contents.ImageFolder, stored);
      // A name that would leave the folder is not followed, and no disc is written without it.
      if (image.empty()) {
        layout.LeftOut.push_back({stored, "NAME LEADS OUT OF THE IMAGE FOLDER"});
        continue;
      }
      layout.AddFileToLayout("\\Images", image);
      layout.AddFileToLayout("\\Thumbs", JoinStoredName(contents.ThumbFolder, stored));
    }
  }
  // The web viewer, for the computers that cannot run the viewer program.
  const std::string webFolder =
      contents.WebFolder.empty() ? WebViewerFolder(contents.ViewerFile) : WithSeparator(contents.WebFolder);
  for (const TWebViewerFile& file : WebViewerFiles) {
    layout.ForceLayoutDirectory(file.DiscFolder);
    layout.AddFileToLayout(file.DiscFolder, webFolder + file.Path);
  }
  // The album data: an index script and one per album, below the staging folder as on the disc.
  fs::create_directories(NativePath(folder.Path() + "albums"));
  layout.ForceLayoutDirectory(AlbumDataFolder);
  for (const TAlbumScript& script : AlbumScripts(contents.Title, contents.Albums)) {
    WriteStagedFile(folder.Path() + script.Path, script.Text);
    layout.AddFileToLayout(script.Path.find('/') == std::string::npos ? AlbumScriptFolder : AlbumDataFolder,
                           folder.Path() + script.Path);
  }
}

} // namespace pv
