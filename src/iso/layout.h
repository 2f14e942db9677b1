#pragma once
// The in-memory layout of a disc image: one TDEntry per directory, one TFEntry per file or
// subdirectory inside a directory, in the order they were added.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "iso/isotime.h"

namespace pv {

constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faDirectory = 0x10;

struct TDEntry;

struct TFEntry {
  std::string ShortName;   // primary identifier without ";1"
  std::string LongName;    // Joliet identifier without ";1"
  std::string SourcePath;  // empty for subdirectories
  TIsoDateTime FileDate;
  int64_t ISOLength = 0;
  int64_t JolietLength = 0;
  int32_t ISOExtent = 0;   // files: from the first file sector; subdirectories: from the tree's first directory sector
  int32_t JolietExtent = 0;
  uint32_t Attributes = 0;
  TDEntry* Directory = nullptr;  // the directory a subdirectory entry stands for
};

struct TDEntry {
  std::string ShortName;
  std::string LongName;
  int64_t ISODirSize = 0;     // bytes, whole sectors
  int64_t JolietDirSize = 0;
  std::string PathKey;        // full path upper-cased, "\" for the root
  int32_t ISODirSector = 0;   // from the first primary directory sector
  int32_t JolietDirSector = 0;
  int32_t PathNumber = 0;     // the root is 1
  TDEntry* Parent = nullptr;  // the root is its own parent
  std::vector<TFEntry*> Entries;
  std::unordered_map<std::string, TFEntry*> EntryByName;    // upper-cased LongName -> first entry
  std::unordered_map<std::string, TFEntry*> EntryBySource;  // source path -> the file's entry
};

// Offered for every file: the handler may change the names, the date and Skip.
using TAddFileEvent =
    std::function<void(const std::string& FullPath, std::string& LongFileName, std::string& ShortFileName,
                       TIsoDateTime& DateTime, uint32_t Attr, int64_t FileSize, bool& Skip)>;

// A source the image cannot take, and why.
struct TLeftOut {
  std::string Path;
  std::string Reason;
};

// Diagnostic lines with their level byte.
using TLayoutLog = std::function<void(const std::string& Text, uint8_t Level)>;

class TDiscLayout {
 public:
  TDiscLayout();
  TDiscLayout(const TDiscLayout&) = delete;
  TDiscLayout& operator=(const TDiscLayout&) = delete;

  bool ReplaceFile = false;
  TAddFileEvent OnAddFile;
  TLayoutLog OnLayoutLog;
  // Sources offered that the image cannot take; an image with any of them must not be written.
  std::vector<TLeftOut> LeftOut;

  // Frees every record, sets the limits, takes the time-zone offset and creates the root.
  void ResetLayout(int MaxFiles, int MaxDirs);
  TDEntry* FindLayoutDirectory(const std::string& Path) const;
  TDEntry* ForceLayoutDirectory(const std::string& Path);
  // 1: the file was offered (taken or not); 255: no such file (kept in LeftOut); 0: no such destination.
  // A name already used in the directory by another file is taken all the same: the image
  // gets an alias for it. The same file added to a directory again keeps its one entry.
  int AddFileToLayout(const std::string& Destination, const std::string& Source);
  // The same under names chosen by the caller: LongName instead of the source's own name, and
  // ShortName (an alias the caller made unique) instead of one from a listing of its folder.
  int AddFileToLayout(const std::string& Destination, const std::string& Source, const std::string& LongName,
                      const std::string& ShortName);

  // Empty when nothing was left out; otherwise the refusal that lists each source and why.
  std::string LeftOutText() const;
  void Log(const std::string& Text, uint8_t Level) const;
  // All directories in creation order, the root first.
  const std::vector<std::unique_ptr<TDEntry>>& Directories() const { return FDirs; }
  TDEntry& Root() const { return *FDirs.front(); }
  int TimeZoneOffset() const { return FTimeZoneOffset; }

 private:
  struct TFoundFile {
    std::string Name;
    std::string ShortName;  // empty: the alias of Name in its source folder
    int64_t Size = 0;
    std::time_t WriteTime = 0;
    uint32_t Attributes = 0;
  };

  TDEntry* CreateDirectory(TDEntry& Parent, std::string Name);
  void AddFileEntry(TDEntry& Directory, const TFoundFile& Found, const std::string& Source);
  TFEntry* NewEntry();
  std::string ShortNameOf(const std::string& Folder, const std::string& Name);

  std::vector<std::unique_ptr<TDEntry>> FDirs;
  std::vector<std::unique_ptr<TFEntry>> FFiles;
  std::unordered_map<std::string, TDEntry*> FDirByPathKey;
  // Aliases of each source folder, listed once per folder.
  std::map<std::string, std::map<std::string, std::string>> FShortNames;
  int FMaxFiles = 0;
  int FMaxDirs = 0;
  int FTimeZoneOffset = 0;
};

// ASCII letters upper-cased, other bytes kept.
std::string UpperCase(std::string Text);

} // namespace pv
