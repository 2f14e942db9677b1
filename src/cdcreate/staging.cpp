#include "cdcreate/staging.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "cdcreate/discfolder.h"
#include "cdcreate/discnames.h"
#include "cdcreate/viewerfiles.h"
#include "imaging/jpegfile.h"
#include "imaging/resample.h"
#include "imaging/thumbfile.h"
#include "model/albumlist.h"
#include "platform/files.h"
#include "platform/ospath.h"
#include "platform/shortname.h"
#include "webviewer/albumscript.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

void WriteStagedFile(const std::string& path, const std::string& bytes)
{
  if (!WriteFileAtomically(path, bytes)) throw std::runtime_error("Cannot write the file " + path);
}

// A photo's files, the name they have on the disc, and its bare stored name.
struct TDiscPhoto {
  std::string Image;
  std::string Thumb;
  std::string Name;
  std::string Stored;
};

// A thumbnail made by another program can be far larger than the organizer's own (120 x 90 and
// its shadow), and a web browser going through an album keeps hundreds of thumbnails decoded:
// a thousand of 2048 x 2048 take a gigabyte. One larger than the organizer's goes on the disc
// shrunk to its size, under the same name; Albumscope fits every thumbnail into its box anyway.
// One that cannot be read goes as it is. Returns the file that goes on the disc, a shrunk one
// as name in stagedFolder, and sets bytes to its size.
std::string DiscThumbnail(const std::string& thumb, const std::string& stagedFolder, const std::string& name,
                          uint32_t& bytes)
{
  const TThumbnailer own = OrganizerThumbnailer();
  const TImageSize box{own.Width + own.ShadowOffset, own.Height + own.ShadowOffset};
  TBitmap32 picture;
  try {
    // Most thumbnails are the organizer's own: their headers say so, and they are not decoded.
    const TImageSize size = ReadJpegSize(thumb);
    if (size.Width <= box.Width && size.Height <= box.Height) return thumb;
    LoadJpeg(thumb, picture, box);
  } catch (const std::exception&) {
    return thumb;
  }
  fs::create_directories(NativePath(stagedFolder));
  const std::string stagedFile = stagedFolder + name;
  SaveJpeg(ShrunkToFit(std::move(picture), box.Width, box.Height, sfSpline), stagedFile, ThumbnailQuality);
  std::error_code error;
  const auto written = fs::file_size(NativePath(stagedFile), error);
  bytes = error ? 0 : static_cast<uint32_t>(written);
  return stagedFile;
}

// The albums as the disc lists them: a photo whose files go under another name than the stored
// one is listed under that name, with the size of the thumbnail the disc holds.
std::vector<std::unique_ptr<TAlbum>> DiscAlbums(const std::vector<const TAlbum*>& albums,
                                                const std::unordered_map<std::string, std::string>& discNames,
                                                const std::unordered_map<std::string, uint32_t>& thumbBytes)
{
  std::vector<std::unique_ptr<TAlbum>> result;
  for (const TAlbum* album : albums) {
    auto copy = std::make_unique<TAlbum>();
    copy->Title = album->Title;
    copy->ReservedText = album->ReservedText;
    copy->ReservedValue = album->ReservedValue;
    copy->FileName = album->FileName;
    copy->Position = album->Position;
    copy->Project.Name = album->Project.Name;
    for (int i = 0; i < album->Project.Count(); ++i) {
      auto photo = std::make_unique<TPhoto>(*album->Project.Photo(i));
      const std::string bare = BareName(photo->ImageFile);
      if (const auto name = discNames.find(bare); name != discNames.end() && name->second != bare)
        photo->ImageFile = name->second;
      if (const auto size = thumbBytes.find(bare); size != thumbBytes.end()) photo->ThumbSize = size->second;
      copy->AddPhoto(std::move(photo));
    }
    result.push_back(std::move(copy));
  }
  return result;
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

std::string TitleProblem(const std::string& title)
{
  for (size_t i = 0; i < title.size(); ++i) {
    const auto c = static_cast<unsigned char>(title[i]);
    // C0 controls, DEL, and the C1 controls as UTF-8 (C2 80 to C2 9F).
    const bool c1 = c == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) < 0xA0 &&
                    static_cast<unsigned char>(title[i + 1]) >= 0x80;
    if (c < 0x20 || c == 0x7F || c1)
      return "The title must not contain line breaks, tabs or other control characters.";
  }
  return {};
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

std::vector<std::string> StageCDContents(TDiscLayout& layout, const TStagingFolder& folder, const TDiscContents& contents)
{
  // Each photo's name, decided once, in disc order; a folder write asks its target.
  const auto probe = contents.TargetFolder.empty() ? nullptr : TFolderNameProbe::Beside(contents.TargetFolder);
  TPhotoNames names(probe ? TNameTaker([&probe](const std::string& name) { return probe->Take(name); }) : TNameTaker());
  std::unordered_map<std::string, std::string> discNames;  // bare stored name -> name on the disc
  std::vector<TDiscPhoto> photos;
  std::vector<TLeftOut> leftOut;
  for (const TAlbum* album : contents.Albums) {
    for (int i = 0; i < album->Project.Count(); ++i) {
      const std::string& stored = album->Project.Photo(i)->ImageFile;
      const std::string bare = BareName(stored);
      // A name that would leave the folder is not followed, and no disc is written without it.
      if (!IsSafeBareName(bare)) {
        leftOut.push_back({stored, "NAME LEADS OUT OF THE IMAGE FOLDER"});
        continue;
      }
      if (discNames.count(bare)) continue;
      const std::string& name = names.NameFor(bare);
      discNames.emplace(bare, name);
      photos.push_back({JoinStoredName(contents.ImageFolder, bare), JoinStoredName(contents.ThumbFolder, bare), name, bare});
    }
  }
  // Oversized thumbnails, shrunk below the staging folder.
  std::unordered_map<std::string, uint32_t> thumbBytes;  // bare stored name -> bytes of a shrunk one
  for (TDiscPhoto& photo : photos) {
    uint32_t bytes = 0;
    photo.Thumb = DiscThumbnail(photo.Thumb, folder.Path() + "thumbs/", photo.Name, bytes);
    if (bytes) thumbBytes.emplace(photo.Stored, bytes);
  }
  const auto discAlbums = DiscAlbums(contents.Albums, discNames, thumbBytes);
  std::vector<const TAlbum*> albums;
  for (const auto& album : discAlbums) albums.push_back(album.get());

  WriteStagedFile(folder.AlbumListFile(), AlbumListBytes(albums));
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
  layout.LeftOut.insert(layout.LeftOut.end(), leftOut.begin(), leftOut.end());
  // The aliases of the primary tree come from the names on the disc, not from the folder.
  std::vector<std::string> photoNames;
  for (const TDiscPhoto& photo : photos) photoNames.push_back(photo.Name);
  const std::map<std::string, std::string> aliases = MakeShortNames(photoNames);
  for (const TDiscPhoto& photo : photos) {
    const auto alias = aliases.find(photo.Name);
    const std::string shortName = alias == aliases.end() ? UpperCase(photo.Name) : alias->second;
    layout.AddFileToLayout("\\Images", photo.Image, photo.Name, shortName);
    layout.AddFileToLayout("\\Thumbs", photo.Thumb, photo.Name, shortName);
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
  // The date each photo was taken, from the EXIF of its source file.
  std::map<std::string, std::string> sources;
  for (const TDiscPhoto& photo : photos) sources.emplace(photo.Name, photo.Image);
  const TDateTaken dateTaken = [&sources](const TPhoto& photo) {
    const auto source = sources.find(BareName(photo.ImageFile));
    return source == sources.end() ? std::string() : ExifDateTaken(source->second);
  };
  for (const TAlbumScript& script : AlbumScripts(contents.Title, albums, dateTaken)) {
    WriteStagedFile(folder.Path() + script.Path, script.Text);
    layout.AddFileToLayout(script.Path.find('/') == std::string::npos ? AlbumScriptFolder : AlbumDataFolder,
                           folder.Path() + script.Path);
  }
  return photoNames;
}

std::string RenamedPhotosText(const TDiscLayout& layout, const std::vector<std::string>& names)
{
  const TDEntry* images = layout.FindLayoutDirectory("\\Images");
  const TDEntry* thumbs = layout.FindLayoutDirectory("\\Thumbs");
  const auto kept = [](const TDEntry* dir, const std::string& recorded) {
    if (!dir) return false;
    const auto entry = dir->EntryByName.find(UpperCase(recorded));
    return entry != dir->EntryByName.end() && entry->second->LongName == recorded;
  };
  std::string text;
  for (const std::string& name : names) {
    // The layout marks a name without extension with a dot, which readers do not show.
    const std::string recorded = name.find('.') == std::string::npos ? name + "." : name;
    if (kept(images, recorded) && kept(thumbs, recorded)) continue;
    text += (text.empty() ? "The disc cannot hold these photos under the names its album list gives them: \"" : "\", \"") + name;
  }
  return text.empty() ? text : text + "\"";
}

} // namespace pv
