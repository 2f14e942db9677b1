#pragma once
// Matching names the way the organizer does: only the letters a to z fold to upper case.
#include <string>
#include <string_view>

namespace pv {

// Whether a file is the image of a photo: the folder is ignored, so a file dropped from
// anywhere matches a photo whose image has the same name.
bool SameImageName(std::string_view path, std::string_view storedName);
// The key under which SameImageName matches: the bare name in upper case.
std::string ImageNameKey(std::string_view path);

// A file the organizer takes in: its extension is ".jpg" or ".jpeg" in any letter case.
bool IsJpegName(std::string_view path);

} // namespace pv
