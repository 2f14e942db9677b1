/*
 * Builds the in-memory tree of a disc image and settles which sources go into it and under which
 * names. FDirs and FFiles own all records through unique_ptr, so the raw pointers in parents,
 * entry lists and lookup maps survive growth of the vectors and end with ResetLayout. A file
 * passes through AddFileToLayout, which finds the directory and checks the source, then
 * AddFileEntry, which works out names and asks OnAddFile before taking an entry. The destination
 * directory must exist by then, which is what ForceLayoutDirectory is for.
 */
#include "iso/layout.h"

#include "platform/ospath.h"
#include "platform/shortname.h"

namespace pv {

// Works byte by byte without a locale, so map keys don't depend on system settings. Non-ASCII
// letters keep their case: two names that differ only in "é" and "É" are different keys.
std::string UpperCase(std::string Text)
{
  for (char& c : Text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return Text;
}

TDiscLayout::TDiscLayout()
{
  ResetLayout(65535, 8191);
}

void TDiscLayout::Log(const std::string& Text, uint8_t Level) const
{
  if (OnLayoutLog) OnLayoutLog(Text, Level);
}

std::string TDiscLayout::LeftOutText() const
{
  std::string text;
  for (const TLeftOut& left : LeftOut)
    text += (text.empty() ? "FILES THAT CAN'T GO INTO THE IMAGE: \"" : "; \"") + left.Path + "\" (" + left.Reason + ")";
  return text;
}

void TDiscLayout::ResetLayout(int MaxFiles, int MaxDirs)
{
  // The handlers and ReplaceFile are not touched here and carry over to the next layout.
  FTimeZoneOffset = StandardTimeZoneOffset();
  FDirs.clear();
  FFiles.clear();
  FDirByPathKey.clear();
  FShortNames.clear();
  LeftOut.clear();
  FMaxFiles = MaxFiles;
  FMaxDirs = MaxDirs;
  auto root = std::make_unique<TDEntry>();
  root->PathKey.push_back('\\');
  root->Parent = root.get();
  FDirs.push_back(std::move(root));
}

TDEntry* TDiscLayout::FindLayoutDirectory(const std::string& Path) const
{
  // The root is answered here because ResetLayout puts no key for it into FDirByPathKey.
  if (Path.empty() || Path == "\\") return FDirs.front().get();
  std::string key = Path;
  if (key.back() == '\\') key.pop_back();
  const auto found = FDirByPathKey.find(UpperCase(key));
  return found == FDirByPathKey.end() ? nullptr : found->second;
}

// Creates missing ancestors from the top down: "\A\B" splits into "\A" and "B", and "\A" into the
// empty path and "A". The empty path is the root, which is always found, so the recursion ends
// there.
TDEntry* TDiscLayout::ForceLayoutDirectory(const std::string& Path)
{
  if (TDEntry* found = FindLayoutDirectory(Path)) return found;
  const size_t slash = Path.rfind('\\');
  const std::string parentPath = slash == std::string::npos ? std::string() : Path.substr(0, slash);
  const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  if (!FindLayoutDirectory(parentPath)) ForceLayoutDirectory(parentPath);
  TDEntry* parent = FindLayoutDirectory(parentPath);
  if (!parent) return nullptr;
  // "\A\" names A itself.
  if (name.empty()) return parent;
  TDEntry* created = CreateDirectory(*parent, name);
  if (!created) LeftOut.push_back({Path, "MAXIMUM DIRECTORIES CAN BE " + std::to_string(FMaxDirs)});
  return created;
}

// Subdirectories count towards FMaxFiles too, since CreateDirectory takes its parent's entry from
// here.
TFEntry* TDiscLayout::NewEntry()
{
  if (static_cast<int>(FFiles.size()) >= FMaxFiles) {
    Log("MAXIMUM FILES CAN BE " + std::to_string(FMaxFiles), 3);
    return nullptr;
  }
  FFiles.push_back(std::make_unique<TFEntry>());
  return FFiles.back().get();
}

TDEntry* TDiscLayout::CreateDirectory(TDEntry& Parent, std::string Name)
{
  if (!Name.empty() && Name.front() == '\\') Name.erase(0, 1);
  if (!Name.empty() && Name.back() == '\\') Name.pop_back();
  // The short name is the first 13 bytes of the upper-cased name, with bytes outside 33 to 122
  // replaced: "My Pics" becomes "MY_PICS", and a two-byte UTF-8 letter becomes two underscores.
  std::string shortName = UpperCase(Name).substr(0, 13);
  for (char& c : shortName) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 33 || u > 122) c = '_';
  }
  // The root's own PathKey is already a backslash; using it as the prefix would give a child two
  // of them, and FindLayoutDirectory would miss it.
  const std::string pathKey = (&Parent == FDirs.front().get() ? std::string() : Parent.PathKey) + "\\" + UpperCase(Name);
  if (const auto found = FDirByPathKey.find(pathKey); found != FDirByPathKey.end()) return found->second;
  // FDirs includes the root, so a limit of 8191 leaves room for 8190 subdirectories.
  if (static_cast<int>(FDirs.size()) >= FMaxDirs) {
    Log("MAXIMUM DIRECTORIES CAN BE " + std::to_string(FMaxDirs), 3);
    return nullptr;
  }
  // The entry is taken before the directory is made, so a full file table leaves no directory
  // without an entry in its parent.
  TFEntry* entry = NewEntry();
  if (!entry) return nullptr;

  FDirs.push_back(std::make_unique<TDEntry>());
  TDEntry& dir = *FDirs.back();
  dir.Parent = &Parent;
  dir.LongName = Name;
  dir.ShortName = shortName;
  dir.PathKey = pathKey;
  FDirByPathKey.emplace(pathKey, &dir);

  entry->ShortName = shortName;
  entry->LongName = Name;
  entry->Attributes = faDirectory;
  // A subdirectory has two records: the TDEntry with its contents and this TFEntry, which lists it
  // in the parent. Directory links the second to the first.
  entry->Directory = &dir;
  entry->FileDate = FileDateOf(std::time(nullptr));
  Parent.Entries.push_back(entry);
  Parent.EntryByName.emplace(UpperCase(Name), entry);
  return &dir;
}

int TDiscLayout::AddFileToLayout(const std::string& Destination, const std::string& Source)
{
  return AddFileToLayout(Destination, Source, {}, {});
}

int TDiscLayout::AddFileToLayout(const std::string& Destination, const std::string& Source,
                                 const std::string& LongName, const std::string& ShortName)
{
  TDEntry* directory = FindLayoutDirectory(Destination);
  if (!directory) {
    Log("INVALID DESTINATION PATH", 4);
    return 0;
  }
  TFileStatus info;
  // Only regular files carry data; a folder or a device node is no file to add.
  const bool exists = FileStatusOf(Source, info);
  if (!exists || !info.Regular) {
    LeftOut.push_back({Source, exists ? "NOT A FILE" : "NO SUCH FILE"});
    return 255;
  }
  TFoundFile found;
  const size_t slash = LastPathSeparator(Source);
  // Attributes stay 0 in found, so AddFileEntry handles it as a plain file.
  found.Name = !LongName.empty() ? LongName : slash == std::string::npos ? Source : Source.substr(slash + 1);
  found.ShortName = ShortName;
  found.Size = info.Size;
  found.WriteTime = info.WriteTime;
  AddFileEntry(*directory, found, Source);
  return 1;
}

std::string TDiscLayout::ShortNameOf(const std::string& Folder, const std::string& Name)
{
  auto listed = FShortNames.find(Folder);
  // A folder is listed on the first request for one of its names, and the result is kept until
  // ResetLayout.
  if (listed == FShortNames.end()) listed = FShortNames.emplace(Folder, pv::ListShortNames(Folder)).first;
  auto alias = listed->second.find(Name);
  // A name that needs an alias but has none came into the folder after it was listed.
  if (alias == listed->second.end() && !pv::IsShortName(Name)) {
    listed->second = pv::ListShortNames(Folder);
    alias = listed->second.find(Name);
  }
  // A name still without an alias after the second listing falls back to its upper-cased form.
  return alias == listed->second.end() ? UpperCase(Name) : alias->second;
}

void TDiscLayout::AddFileEntry(TDEntry& Directory, const TFoundFile& Found, const std::string& Source)
{
  // A data length field holds 32 bits; a larger file cannot be recorded in one extent.
  if (Found.Size > 0xFFFFFFFFLL) {
    Log("FILE TOO LARGE FOR THE IMAGE \"" + Source + "\"", 3);
    LeftOut.push_back({Source, "FILE TOO LARGE FOR THE IMAGE"});
    return;
  }
  const auto existing = Directory.EntryByName.find(UpperCase(Found.Name));
  std::string shortName = Found.ShortName;
  if (shortName.empty()) {
    // A source given as a bare name has no parent path, so the current folder is listed instead.
    const std::string parent = Utf8Path(NativePath(Source).parent_path());
    shortName = ShortNameOf(parent.empty() ? "." : parent, Found.Name);
  }
  std::string longName = Found.Name;
  if ((Found.Attributes & faDirectory) == 0) {
    // File names without an extension get a closing dot in both forms, so "README" becomes
    // "README."; directories are exempt.
    if (shortName.find('.') == std::string::npos) shortName += '.';
    if (longName.find('.') == std::string::npos) longName += '.';
  }
  TIsoDateTime date = FileDateOf(Found.WriteTime);
  bool skip = false;
  // The handler sees the names with their dots already added, and what it leaves in them and in
  // the date is what gets recorded. A skipped file returns before any entry is taken and is not
  // put into LeftOut, so it doesn't count as a refusal.
  if (OnAddFile) OnAddFile(Source, longName, shortName, date, Found.Attributes, Found.Size, skip);
  if (skip) return;

  TFEntry* entry = nullptr;
  if (const auto same = Directory.EntryBySource.find(Source); same != Directory.EntryBySource.end()) {
    // The same file again (a picture in two albums) stays one entry, brought up to date.
    entry = same->second;
  } else if (ReplaceFile && existing != Directory.EntryByName.end() && !existing->second->Directory) {
    // A file never takes a directory's place; otherwise each file of a name gets its own entry.
    entry = existing->second;
    // The entry now stands for another source. With the old key left in place, adding the old
    // source again would find this entry and overwrite the new file's data.
    Directory.EntryBySource.erase(entry->SourcePath);
  } else {
    entry = NewEntry();
    if (!entry) {
      LeftOut.push_back({Source, "MAXIMUM FILES CAN BE " + std::to_string(FMaxFiles)});
      return;
    }
    Directory.Entries.push_back(entry);
  }
  // Upper-cased only now because the handler may have supplied a name in lower case.
  entry->ShortName = UpperCase(shortName);
  entry->LongName = longName;
  entry->ISOLength = Found.Size;
  entry->JolietLength = Found.Size;
  entry->Attributes = Found.Attributes;
  entry->FileDate = date;
  entry->SourcePath = Source;
  // emplace leaves an existing key alone, so a shared name keeps leading to the first entry that
  // used it, while the source map is set to the current entry.
  Directory.EntryByName.emplace(UpperCase(longName), entry);
  Directory.EntryBySource[Source] = entry;
}

} // namespace pv
