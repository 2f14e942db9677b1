#pragma once
// A disc written into a folder instead of an image or a disc: for a USB stick, a memory card
// or a web space. Nothing half-written is left under the target's name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "iso/layout.h"

namespace pv {

// Bytes of every file of the layout.
int64_t LayoutBytes(const TDiscLayout& layout);

// Called after each file with the bytes written so far and in all; false stops the write.
using TFolderProgress = std::function<bool(int64_t done, int64_t total)>;

// Copies the layout's directories and files (under their disc names) into a new folder beside
// target, then renames it to target. target must not exist, or be an empty folder. Throws
// std::runtime_error saying why (a source the layout left out, not enough free space beside
// target, a file that cannot be read or written, a stop through progress); the new folder is
// removed then.
void WriteLayoutToFolder(const TDiscLayout& layout, const std::string& target, const TFolderProgress& progress);

// A scratch folder beside a folder write's target, on the file system that will hold the files:
// it tells which names they can have there. Removed with everything in it when the object goes.
class TFolderNameProbe {
public:
  // nullptr when no folder can be made there (the write then fails and says why).
  static std::unique_ptr<TFolderNameProbe> Beside(const std::string& target);
  ~TFolderNameProbe();
  TFolderNameProbe(const TFolderNameProbe&) = delete;
  TFolderNameProbe& operator=(const TFolderNameProbe&) = delete;

  // True, and the name is taken, when a file of this name can be made there and stands for no
  // name taken before (a file system that ignores letter case, say). Throws when the folder
  // takes no file at all.
  bool Take(const std::string& name);

private:
  explicit TFolderNameProbe(std::string path) : FPath(std::move(path)) {}
  std::string FPath;  // with a trailing separator
};

} // namespace pv
