#pragma once
// Puts whole folder trees into a layout, the way pvdisc offers folders to the image.
#include <string>

#include "iso/layout.h"

namespace pv {

// Adds the contents of Folder, recursively and in name order, under the layout directory
// Destination ("\" for the root). Subfolders become layout directories of the same name
// (a "\" in a name becomes "_"); linked folders are not followed. Throws
// std::runtime_error naming the folder when it cannot be read.
void AddFolderTree(TDiscLayout& Layout, const std::string& Folder, const std::string& Destination);

} // namespace pv
