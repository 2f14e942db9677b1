#pragma once
// Puts whole folder trees into a layout, the way pvdisc offers folders to the image.
#include <atomic>
#include <string>

#include "iso/layout.h"

namespace pv {

struct TFolderTreeOptions {
  // A file to leave out, said so in the layout's log: the image being written into the tree.
  std::string Excluded;
  // Once set, the walk ends early and leaves the layout part-filled.
  const std::atomic<bool>* Stop = nullptr;
};

// Adds the contents of Folder, recursively and in name order, under the layout directory
// Destination ("\" for the root). Subfolders become layout directories of the same name
// (a "\" in a name becomes "_"). Links are followed. After the whole walk, throws
// std::runtime_error with one line for each folder that cannot be read, each link that leads
// nowhere or only to links, and each link that leads back into a folder it lies in (both ends).
void AddFolderTree(TDiscLayout& Layout, const std::string& Folder, const std::string& Destination,
                   const TFolderTreeOptions& Options = {});

} // namespace pv
