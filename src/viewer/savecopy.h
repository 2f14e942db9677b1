#pragma once
// "Save Image As...": the shown photo's file copied off the disc, byte for byte.
#include <string>

namespace pv::viewer {

// A name typed with an extension other than ".jpg" (any letter case) has that extension
// replaced by ".jpg"; a name without one gets ".jpg".
std::string JpegTargetName(const std::string& chosen);

// Copies source to target without decoding it. The target is replaced whole or left as it
// was. Throws std::runtime_error naming the file that failed.
void CopyImageFile(const std::string& source, const std::string& target);

} // namespace pv::viewer
