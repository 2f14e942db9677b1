#pragma once
// File helpers: bare names, safe joins, album enumeration and atomic replacement.
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The part after the last '\' or '/': stored names may come from Windows or from a disc.
std::string BareName(std::string_view path);

// A stored name may only ever name a file inside its folder.
bool IsSafeBareName(std::string_view name);

// folder + the bare part of storedName, or "" when that bare name is unsafe. A name that is not
// UTF-8 and names no file there leads to its Windows-1252 reading where that file exists.
std::string JoinStoredName(const std::string& folder, std::string_view storedName);

// The last component of a local path. On Linux a '\' is an ordinary file name character, so a
// name from the folder listing is never cut there.
std::string LocalFileName(const std::string& path);

// folder + a name from that folder's own listing, used as it is; "" when it names no file there.
std::string JoinLocalName(const std::string& folder, const std::string& name);

// folder with a trailing separator.
std::string WithSeparator(std::string folder);

// Names of the regular files in folder matching "*.alb" in any letter case, in directory order.
std::vector<std::string> ListAlbumFiles(const std::string& folder);

bool FileExists(const std::string& path);

// A hidden name beside path that no other file of this process is written under.
std::string TemporaryNameBeside(const std::string& path);

// Replaces path with bytes through a temporary file in the same folder, so a crash or a full
// disk leaves either the old or the new file, never a half-written one.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// Whole file into memory; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// At most limit bytes from the start of the file; false when it cannot be opened or read.
bool ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes);

} // namespace pv
