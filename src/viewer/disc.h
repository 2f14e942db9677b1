#pragma once
// What the viewer reads from the disc it runs from: the title, the album list and the paths of
// each photo's image and thumbnail. All of it comes from outside, so nothing here trusts it.
#include <string>
#include <string_view>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/jpegfile.h"

namespace pv::viewer {

// First line of rootDir/title.txt, up to the first line break; false when there is no such file
// or it cannot be read.
bool ReadDiscTitle(const std::string& rootDir, std::string& title);

// folder/name, or the entry of folder whose name differs from it only in letter case (a disc
// read without Joliet, or made elsewhere, holds ALBUMS.DAT, IMAGES or images); folder/name when
// neither exists, "" when name would leave the folder.
std::string FindInFolder(const std::string& folder, std::string_view name);

// rootDir/Images/<bare name> and rootDir/Thumbs/<bare name>, letter case as on the disc; "" for
// a stored name that would leave its folder.
std::string DiscImagePath(const std::string& rootDir, std::string_view imageFile);
std::string DiscThumbPath(const std::string& rootDir, std::string_view imageFile);

// The photo's image from rootDir/Images; throws std::runtime_error when its stored name would
// leave that folder, as LoadJpeg does when the file cannot be read.
TBitmap32 LoadDiscImage(const std::string& rootDir, const std::string& imageFile);
// Same into the buffer of into, at the DCT scale that covers fitBox (see LoadJpeg).
void LoadDiscImage(const std::string& rootDir, const std::string& imageFile, TBitmap32& into, TImageSize fitBox);

// The note lines as one text, separator between the lines.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator = {});

} // namespace pv::viewer
