#pragma once
// The storage tree under the base folder: Albums/, Albums/Thumbs/ and Images/.
#include <string>

namespace pv {

struct TStorageFolders {
  std::string AlbumDir;
  std::string ImageDir;
  std::string ThumbDir;
};

// Where the collection lives when no base folder is set: a folder in the user's pictures on
// Linux (the program folder is read-only once installed), the program folder on Windows.
std::string DefaultBaseFolder();

// The base folder of the settings, with a trailing separator; the default one when unset.
std::string BaseFolderOf(const std::string& baseDir);

// The three folders of base, each ending with a separator; nothing is created.
TStorageFolders StorageFoldersOf(const std::string& base);

// The three folders of base, each created (with missing parents) as soon as it is derived.
// A folder that cannot be created is left out silently: loading then finds nothing there.
TStorageFolders MakeStorageFolders(const std::string& base);

} // namespace pv
