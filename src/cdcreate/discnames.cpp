#include "cdcreate/discnames.h"

#include <stdexcept>
#include <string_view>


#include "iso/isonames.h"
#include "model/storedtext.h"
#include "platform/utf8.h"

namespace pv {

namespace {

std::u32string Chars(const std::string& text)
{
  std::u32string chars;
  for (size_t i = 0; i < text.size();) {
    const long c = DecodeUtf8(text, i);
    chars += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
  }
  return chars;
}

std::string Utf8(const std::u32string& chars)
{
  std::string text;
  for (const char32_t c : chars) AppendUtf8(text, c);
  return text;
}

// Name and extension (from the last dot on); a leading dot starts no extension.
std::pair<std::u32string, std::u32string> SplitExtension(const std::u32string& name)
{
  const size_t dot = name.rfind(U'.');
  if (dot == std::u32string::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

bool EndsBlank(const std::string& name) { return name.back() == '.' || name.back() == ' '; }

// Tries of numbered names before a folder is taken to hold no name at all.
constexpr int MaxFolderTries = 1000;

} // namespace

std::string DiscSafeName(const std::string& name)
{
  std::u32string chars = Chars(name);
  for (char32_t& c : chars) {
    const bool refused = c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0xFFFF ||
                         std::u32string_view(U"*/:;?\\<>\"|").find(c) != std::u32string_view::npos;
    if (refused) c = U'_';
  }
  if (chars.size() > MaxDiscNameChars) {
    const auto [base, ext] = SplitExtension(chars);
    chars = ext.size() >= MaxDiscNameChars / 2 ? chars.substr(0, MaxDiscNameChars)
                                                : base.substr(0, MaxDiscNameChars - ext.size()) + ext;
  }
  for (size_t i = chars.size(); i > 0 && (chars[i - 1] == U'.' || chars[i - 1] == U' '); --i) chars[i - 1] = U'_';
  return Utf8(chars);
}

TPhotoNames::TPhotoNames(TNameTaker taker) : FTaker(std::move(taker)) {}

bool TPhotoNames::Take(const std::string& name)
{
  if (FTaker) return FTaker(name);
  return FTaken.emplace(JolietCaseKey(name), 2).second;
}

// "name (N).ext" with the first N that is free, counting on from where the last clash of the
// same name stopped: many clashes of one name cost no more than their number.
std::string TPhotoNames::Numbered(const std::string& name)
{
  auto [base, ext] = SplitExtension(Chars(name));
  if (ext.size() > MaxDiscNameChars / 2) ext.resize(MaxDiscNameChars / 2);
  int& next = FTaken.emplace(JolietCaseKey(name), 2).first->second;
  for (int tries = 0;; ++tries) {
    if (FTaker && tries == MaxFolderTries) throw std::runtime_error("No name for the photo " + name + " can be created.");
    const std::u32string tail = Chars(" (" + std::to_string(next) + ")");
    const std::string numbered = Utf8(base.substr(0, MaxDiscNameChars - tail.size() - ext.size()) + tail + ext);
    ++next;
    if (Take(numbered)) return numbered;
  }
}

const std::string& TPhotoNames::NameFor(const std::string& stored)
{
  if (const auto found = FNames.find(stored); found != FNames.end()) return found->second;
  const std::string own = StoredTextUtf8(stored);
  const std::string safe = DiscSafeName(own);
  std::string name;
  // A folder keeps the photo's own name where it can; a disc only a name it records as it is.
  if (FTaker && !EndsBlank(own) && Take(own)) name = own;
  else if ((!FTaker || safe != own) && Take(safe)) name = safe;
  else name = Numbered(safe);
  return FNames.emplace(stored, std::move(name)).first->second;
}

} // namespace pv
