#pragma once
// Whether a file is the image of a photo: the folder is ignored, so a file dropped from
// anywhere matches a photo whose image has the same name.
#include <string_view>

namespace pv {

// Compares the name parts, with the letters a to z folded to upper case.
bool SameImageName(std::string_view path, std::string_view storedName);

} // namespace pv
