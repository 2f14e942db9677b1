#include "iso/isonames.h"

#include <set>

#include "platform/utf8.h"

namespace pv {

namespace {

std::string Utf8(const std::u16string& Text)
{
  std::string result;
  for (const char16_t c : Text) AppendUtf8(result, c);
  return result;
}

// How readers compare identifiers: letter case and a trailing "." do not count.
template <typename S>
S Key(S id)
{
  for (auto& c : id)
    if (c >= 'a' && c <= 'z') c = static_cast<typename S::value_type>(c - 'a' + 'A');
  if (!id.empty() && id.back() == '.') id.pop_back();
  return id;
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
        if (Log)
          Log("NAME \"" + entry->LongName + "\" RECORDED AS \"" + longText + "\" AND \"" + shortName + "\" IN " + dir->PathKey, 3);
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

} // namespace pv
