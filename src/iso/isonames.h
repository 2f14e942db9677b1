#pragma once
// Identifiers of the two trees: UTF-8 names as Joliet (UCS-2) characters, and the renaming
// that keeps every identifier unique within its directory.
#include <cstddef>
#include <string>

#include "iso/layout.h"

namespace pv {

// Characters (UTF-8 sequences) in Text; a stray byte counts as one.
size_t CharacterCount(const std::string& Text);

// The name's characters as Joliet records them: UTF-8 decoded; characters outside UCS-2,
// stray bytes, control characters and * / : ; ? \ become "_".
std::u16string JolietChars(const std::string& Name);

// A name as Windows compares it on a Joliet disc: its Joliet characters, letter case folded.
std::u16string JolietCaseKey(const std::string& Name);

// Longest Joliet identifier, without ";1", that every reader takes and a record can hold.
constexpr size_t MaxJolietChars = 103;
// Longest primary identifier without ";1" (ISO 9660 level 2).
constexpr size_t MaxPrimaryChars = 30;

// The deepest folder level and the longest path (Joliet characters, "\" between the names)
// that every reader takes: ISO 9660's limits, which are also Windows' path length.
constexpr int MaxFolderLevels = 8;  // the root is level 1
constexpr size_t MaxPathChars = 255;

// Puts every file and folder whose path in the image lies beyond those limits into LeftOut
// (once, however often the image is built).
void RefuseUnreadablePaths(TDiscLayout& Layout);

// Gives every entry of every directory identifiers that no earlier entry of the same
// directory has in that tree, shortening names that no record can hold. Names that are
// already fine stay as they are; each renaming is reported to Log.
void MakeIdentifiersUnique(TDiscLayout& Layout, const TLayoutLog& Log);

} // namespace pv
