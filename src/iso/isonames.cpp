#include "iso/isonames.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/utf8.h"

namespace pv {

namespace {

std::string Utf8(const std::u16string& Text)
{
  std::string result;
  for (const char16_t c : Text) AppendUtf8(result, c);
  return result;
}

// Ranges where upper and lower case take turns, the lower case at the odd code points (or,
// with LowerOdd false, at the even ones).
struct TCasePairs {
  char16_t First, Last;
  bool LowerOdd;
};
constexpr TCasePairs CasePairs[] = {
    {0x0100, 0x012F, true},  {0x0132, 0x0137, true},  {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x01CD, 0x01DC, false}, {0x01DE, 0x01EF, true},  {0x01F8, 0x021F, true},
    {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},  {0x04C1, 0x04CE, false}, {0x04D0, 0x052F, true},
    {0x1E00, 0x1E95, true},  {0x1EA0, 0x1EFF, true},
};

// The upper case Windows compares a name's letters in (its simple Unicode mapping) for the
// scripts names on a photo disc come in: Latin, Greek, Cyrillic, Armenian, full-width Latin.
char16_t UpperCaseOf(char16_t c)
{
  if ((c >= u'a' && c <= u'z') || (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7)) return static_cast<char16_t>(c - 0x20);
  if (c == 0x00FF) return 0x0178;
  for (const TCasePairs& pairs : CasePairs)
    if (c >= pairs.First && c <= pairs.Last) return ((c & 1) != 0) == pairs.LowerOdd ? static_cast<char16_t>(c - 1) : c;
  if ((c >= 0x03B1 && c <= 0x03CB && c != 0x03C2) || (c >= 0x0430 && c <= 0x044F) || (c >= 0xFF41 && c <= 0xFF5A))
    return static_cast<char16_t>(c - 0x20);
  if (c == 0x03C2) return 0x03A3;  // final sigma
  if (c == 0x03AC) return 0x0386;
  if (c >= 0x03AD && c <= 0x03AF) return static_cast<char16_t>(c - 0x25);
  if (c == 0x03CC) return 0x038C;
  if (c == 0x03CD || c == 0x03CE) return static_cast<char16_t>(c - 0x3F);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0x0561 && c <= 0x0586) return static_cast<char16_t>(c - 0x30);
  return c;
}

// How readers compare identifiers: letter case and a trailing "." do not count. Primary
// identifiers are ASCII; Joliet ones are compared as Windows compares names.
std::string Key(std::string id)
{
  for (char& c : id)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (!id.empty() && id.back() == '.') id.pop_back();
  return id;
}

std::u16string UpperCased(std::u16string id)
{
  for (char16_t& c : id) c = UpperCaseOf(c);
  return id;
}

std::u16string Key(std::u16string id)
{
  id = UpperCased(std::move(id));
  if (!id.empty() && id.back() == u'.') id.pop_back();
  return id;
}

bool HasCharacterOutsideUcs2(const std::string& Name)
{
  for (size_t i = 0; i < Name.size();)
    if (DecodeUtf8(Name, i) > 0xFFFF) return true;
  return false;
}

// Name and extension (with its dot) of a file identifier; directories have no extension.
template <typename S>
std::pair<S, S> SplitExtension(const S& id, bool isFile)
{
  const size_t dot = isFile ? id.rfind('.') : S::npos;
  if (dot == S::npos) return {id, S()};
  return {id.substr(0, dot), id.substr(dot)};
}

// A name of dots only ("...") reads as a path step to some readers: it gets "_" instead.
template <typename S>
S WithoutDotsOnly(S id)
{
  if (!id.empty() && id.find_first_not_of(static_cast<typename S::value_type>('.')) == S::npos)
    for (auto& c : id) c = static_cast<typename S::value_type>('_');
  return id;
}

template <typename S>
S FitLength(const S& id, bool isFile, size_t limit)
{
  if (id.size() <= limit) return id;
  auto [base, ext] = SplitExtension(id, isFile);
  if (ext.size() >= limit) return id.substr(0, limit);
  return base.substr(0, limit - ext.size()) + ext;
}

// BASE~N.EXT with the next N that is free, keeping the base's length where possible.
std::string NextAlias(const std::string& id, bool isFile, const std::set<std::string>& taken)
{
  auto [base, ext] = SplitExtension(id, isFile);
  // A long extension must leave room for the number.
  ext.resize(std::min(ext.size(), MaxPrimaryChars / 2));
  std::string stem = base;
  long n = 1;
  const size_t tilde = base.rfind('~');
  if (tilde != std::string::npos && tilde + 1 < base.size() && base.size() - tilde <= 7 &&
      base.find_first_not_of("0123456789", tilde + 1) == std::string::npos) {
    stem = base.substr(0, tilde);
    n = std::stol(base.substr(tilde + 1)) + 1;
  }
  const size_t width = std::min(std::max<size_t>(base.size(), 8), MaxPrimaryChars - ext.size());
  for (;; ++n) {
    const std::string tail = std::string(1, '~').append(std::to_string(n));
    const std::string alias = stem.substr(0, width - std::min(width, tail.size())) + tail + ext;
    if (!taken.count(Key(alias))) return alias;
  }
}

// "name (N).ext" with the first N from 2 on that is free.
std::u16string NextNumbered(const std::u16string& id, bool isFile, const std::set<std::u16string>& taken)
{
  auto [base, ext] = SplitExtension(id, isFile);
  ext.resize(std::min(ext.size(), MaxJolietChars / 2));
  for (int n = 2;; ++n) {
    std::u16string tail;
    for (const char c : " (" + std::to_string(n) + ")") tail += static_cast<char16_t>(c);
    const size_t room = MaxJolietChars - std::min(MaxJolietChars, tail.size() + ext.size());
    const std::u16string numbered = base.substr(0, room) + tail + ext;
    if (!taken.count(Key(numbered))) return numbered;
  }
}

} // namespace

size_t CharacterCount(const std::string& Text)
{
  size_t count = 0;
  for (size_t i = 0; i < Text.size(); ++count) DecodeUtf8(Text, i);
  return count;
}

std::u16string JolietChars(const std::string& Name)
{
  std::u16string result;
  for (size_t i = 0; i < Name.size();) {
    const long code = DecodeUtf8(Name, i);
    const bool refused = code < 0x20 || code > 0xFFFF || std::u16string_view(u"*/:;?\\").find(static_cast<char16_t>(code)) != std::u16string_view::npos;
    result += refused ? u'_' : static_cast<char16_t>(code);
  }
  return result;
}

void MakeIdentifiersUnique(TDiscLayout& Layout, const TLayoutLog& Log)
{
  for (const auto& dir : Layout.Directories()) {
    std::set<std::string> primary;
    std::set<std::u16string> joliet;
    for (TFEntry* entry : dir->Entries) {
      const bool isFile = entry->Directory == nullptr;
      std::string shortName = WithoutDotsOnly(FitLength(entry->ShortName, isFile, MaxPrimaryChars));
      if (primary.count(Key(shortName))) shortName = NextAlias(shortName, isFile, primary);
      primary.insert(Key(shortName));

      std::u16string longName = WithoutDotsOnly(FitLength(JolietChars(entry->LongName), isFile, MaxJolietChars));
      if (joliet.count(Key(longName))) longName = NextNumbered(longName, isFile, joliet);
      joliet.insert(Key(longName));

      const std::string longText = Utf8(longName);
      if (shortName != entry->ShortName || longText != entry->LongName) {
        // The name is lost there: the reader sees "_" where the emoji was.
        const std::string lost = HasCharacterOutsideUcs2(entry->LongName)
                                     ? " (JOLIET HOLDS NO CHARACTERS BEYOND UCS-2, SUCH AS EMOJI: EACH BECAME \"_\")"
                                     : "";
        if (Log)
          Log("NAME \"" + entry->LongName + "\" RECORDED AS \"" + longText + "\" AND \"" + shortName + "\" IN " +
                  dir->PathKey + lost,
              3);
        entry->ShortName = shortName;
        entry->LongName = longText;
        if (entry->Directory) {
          entry->Directory->ShortName = shortName;
          entry->Directory->LongName = longText;
        }
      }
    }
  }
}

void RefuseUnreadablePaths(TDiscLayout& Layout)
{
  struct TPlace {
    int Level;
    std::u16string Path;  // from the root, "\" before each name
    bool Refused;         // the folder is refused, and with it all it holds
  };
  std::unordered_map<const TDEntry*, TPlace> places{{&Layout.Root(), {1, u"", false}}};
  const auto refuse = [&Layout](const std::string& Path, const std::string& Reason) {
    const auto same = [&](const TLeftOut& left) { return left.Path == Path && left.Reason == Reason; };
    if (std::none_of(Layout.LeftOut.begin(), Layout.LeftOut.end(), same)) Layout.LeftOut.push_back({Path, Reason});
  };
  // Parents come before their subdirectories in creation order.
  for (const auto& dir : Layout.Directories()) {
    const TPlace place = places.at(dir.get());  // a copy: adding to the map moves its entries
    for (const TFEntry* entry : dir->Entries) {
      const std::u16string path = place.Path + u'\\' + JolietChars(entry->LongName);
      const bool tooDeep = entry->Directory && place.Level + 1 > MaxFolderLevels;
      // The count leaves out the leading "\", as a path below a drive's root does.
      const bool tooLong = path.size() - 1 > MaxPathChars;
      if (!place.Refused && (tooDeep || tooLong)) {
        const std::string shown = entry->Directory ? Utf8(path) : entry->SourcePath;
        refuse(shown, tooDeep ? "FOLDER DEEPER THAN THE " + std::to_string(MaxFolderLevels) + " LEVELS OF ISO 9660"
                              : "PATH ON THE DISC LONGER THAN " + std::to_string(MaxPathChars) + " CHARACTERS");
      }
      if (entry->Directory) places[entry->Directory] = {place.Level + 1, path, place.Refused || tooDeep || tooLong};
    }
  }
}

std::u16string JolietCaseKey(const std::string& Name) { return UpperCased(JolietChars(Name)); }

} // namespace pv
