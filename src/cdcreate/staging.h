#pragma once
// What goes on every disc: the autorun and title files, the album list, the viewer, and each
// photo's image and thumbnail, staged into the burner's layout.
#include <string>
#include <vector>

#include "iso/layout.h"
#include "model/album.h"

namespace pv {

// The viewer's program file, in "Resources" beside the organizer and in the root of the disc.
#ifdef _WIN32
inline constexpr const char* ViewerFileName = "Albumscope.exe";
#else
inline constexpr const char* ViewerFileName = "Albumscope";
#endif

// "Resources/" + the viewer's file name in programFolder (which ends with a separator).
std::string ViewerFileIn(const std::string& programFolder);
// Why no disc is written without the viewer: a disc without it shows nothing elsewhere.
std::string ViewerMissingText(const std::string& viewerFile);

struct TDiscContents {
  std::string Title;        // may be empty
  std::string ViewerFile;
  std::string ImageFolder;  // with a trailing separator
  std::string ThumbFolder;
  std::vector<const TAlbum*> Albums;  // in disc order; not owned
  std::string WebFolder{};  // the web viewer's files; empty: WebViewerFolder of ViewerFile
  std::string TargetFolder{};  // a folder write's target (its photos keep their names); empty for a disc
};

// Four lines, each ended by CR LF; the program and icon name the viewer on the disc. A viewer
// that is no Windows program gets a fifth line that lets Windows offer the web viewer instead.
std::string AutorunText(const std::string& title, const std::string& viewerName);
// Why the title cannot go on a disc, or empty when it can: a control character (a line break
// would add lines of its own to autorun.inf).
std::string TitleProblem(const std::string& title);
// The title and CR LF.
std::string TitleText(const std::string& title);
// The title, or "Pictorvale" when there is none.
std::string VolumeIdFor(const std::string& title);

// A folder of our own in the system's temporary folder for the files written for one disc;
// removed with everything in it when the object goes.
class TStagingFolder {
public:
  // Throws when the folder cannot be made.
  TStagingFolder();
  ~TStagingFolder();
  TStagingFolder(const TStagingFolder&) = delete;
  TStagingFolder& operator=(const TStagingFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string AutorunFile() const { return FPath + "autorun.inf"; }
  std::string TitleFile() const { return FPath + "title.txt"; }
  std::string AlbumListFile() const { return FPath + "Albums.dat"; }

private:
  std::string FPath;  // with a trailing separator
};

// Writes the files into folder and adds them, the viewer, every photo's files and the web viewer
// to layout, in disc order. Each photo's files go under one name (TPhotoNames), the name that
// Albums.dat and albums.js give it. A source that cannot go on the disc (missing, or a stored
// name that leads out of its folder) ends up in the layout's LeftOut, which refuses the write.
// Throws, naming the file, when a staged file cannot be written. Returns the photos' names.
std::vector<std::string> StageCDContents(TDiscLayout& layout, const TStagingFolder& folder, const TDiscContents& contents);

// After the image is built: empty when every photo's files kept their staged names; otherwise
// the refusal that names the photos the viewers would not find.
std::string RenamedPhotosText(const TDiscLayout& layout, const std::vector<std::string>& names);

} // namespace pv
