#pragma once
// The web viewer that goes on every disc beside Albumscope: its fixed files, and the script that
// hands it the disc's title and albums (browsers will not read a data file from file://).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/album.h"

namespace pv {

// A fixed file of the web viewer: where it goes on the disc and its path below the viewer's
// resource folder ("Resources/web" beside the organizer).
struct TWebViewerFile {
  const char* DiscFolder;
  const char* Path;
};

inline constexpr TWebViewerFile WebViewerFiles[] = {
    {"\\", "index.html"},
    {"\\viewer", "viewer/viewer.js"},
    {"\\viewer", "viewer/viewer.css"},
};

// Sectors of the fixed files in webFolder, each rounded up; a missing file counts nothing.
int64_t WebViewerSectors(const std::string& webFolder);

// The resource folder of the web viewer for the viewer program file beside it.
std::string WebViewerFolder(const std::string& viewerFile);

// A script of the album data: its path below the disc's viewer folder ("albums.js" or
// "albums/N.js") and its text.
struct TAlbumScript {
  std::string Path;
  std::string Text;
};

// The disc folders the album scripts go into.
inline constexpr const char* AlbumScriptFolder = "\\viewer";
inline constexpr const char* AlbumDataFolder = "\\viewer\\albums";

// When a photo was taken, "YYYY-MM-DD HH:MM:SS"; empty when not known.
using TDateTaken = std::function<std::string(const TPhoto&)>;

// The album data, split so a big disc opens quickly: "albums.js" holds the title and the album
// titles in disc order, each with its first photo's image name (asked for while the album's
// photos load); "albums/N.js" (N from 1) the photos of album N, loaded when it is
// opened: per photo its bare image and thumbnail name, caption, note lines, image size in
// bytes and, where dateTaken knows it, the date taken. Photos whose name could leave its
// folder are left out, as the staging leaves out their files. The texts are plain ASCII:
// titles, captions and notes are decoded as stored (storedtext.h), then written as JSON strings.
std::vector<TAlbumScript> AlbumScripts(const std::string& title, const std::vector<const TAlbum*>& albums,
                                       const TDateTaken& dateTaken = {});

// The date taken from the EXIF block of an image file; empty when it has none.
std::string ExifDateTaken(const std::string& imageFile);

// The sectors the album scripts and their folder take on a disc at most (every photo with a date).
int64_t AlbumScriptSectors(const std::vector<const TAlbum*>& albums);

// The string as a JSON string literal of plain ASCII: read as UTF-8 (a broken sequence becomes
// U+FFFD), with "<", ">" and "&" escaped too.
std::string JsonString(std::string_view bytes);

} // namespace pv
