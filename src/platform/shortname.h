#pragma once
// Windows-style 8.3 alternative names ("BASENA~1.EXT"), made here on every system rather than
// taken from the file system: Windows may keep none, or aliases with characters that an ISO
// name cannot hold, and an image must not depend on the system that made it.
// The names of one folder are numbered together, so the result depends only on the set of
// names in that folder, not on the order in which they are listed.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// True when name is already a valid 8.3 name (in any letter case) and so gets no alias.
bool IsShortName(std::string_view name);

// The aliases of the names of one folder, keyed by long name. Names that are 8.3 names
// already have no entry. Aliases are upper case, unique within the folder and never equal
// to another name of the folder.
std::map<std::string, std::string> MakeShortNames(const std::vector<std::string>& names);

// MakeShortNames over the entries of folder; empty when the folder cannot be read.
std::map<std::string, std::string> ListShortNames(const std::string& folder);

} // namespace pv
