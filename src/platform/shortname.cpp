#include "platform/shortname.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>

#include "platform/ospath.h"

namespace pv {

namespace {

bool IsShortNameChar(unsigned char c)
{
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string Upper(std::string_view text)
{
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// The characters of a part of a long name as they may appear in an alias: spaces and dots
// dropped, letters upper-cased, every other character (one per UTF-8 sequence) as "_".
std::string AliasChars(std::string_view part)
{
  std::string result;
  for (size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80) {
      // Skip the continuation bytes of this character.
      while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xC0) == 0x80) ++i;
      result += '_';
    } else if (IsShortNameChar(c)) {
      result += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    } else {
      result += '_';
    }
  }
  return result;
}

} // namespace

bool IsShortName(std::string_view name)
{
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  const auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return IsShortNameChar(static_cast<unsigned char>(c)); });
  };
  return valid(base) && valid(ext);
}

std::map<std::string, std::string> MakeShortNames(const std::vector<std::string>& names)
{
  std::vector<std::string> sorted(names);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  std::set<std::string> taken;
  for (const std::string& name : sorted)
    if (IsShortName(name)) taken.insert(Upper(name));

  // Where the search for a free number of each alias family ("BASENA~" with N digits and the
  // extension) goes on: every number below it is taken, so names sharing their first letters
  // cost no more than their number.
  std::unordered_map<std::string, long> next;
  std::map<std::string, std::string> result;
  for (const std::string& name : sorted) {
    if (IsShortName(name)) continue;
    // Leading dots do not start an extension.
    const size_t first = name.find_first_not_of('.');
    const std::string_view stem = first == std::string::npos ? std::string_view() : std::string_view(name).substr(first);
    const size_t dot = stem.rfind('.');
    std::string base = AliasChars(stem.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? std::string() : AliasChars(stem.substr(dot + 1));
    if (base.empty()) base.push_back('_');
    ext = ext.substr(0, 3);
    const std::string suffix = ext.empty() ? std::string() : "." + ext;
    for (long limit = 10, digits = 1;; limit *= 10, ++digits) {
      const std::string prefix = base.substr(0, static_cast<size_t>(std::clamp(7 - digits, 0L, 6L)));
      long& n = next.try_emplace(prefix + "~" + std::to_string(digits) + suffix, limit / 10).first->second;
      for (; n < limit; ++n) {
        const std::string alias = prefix + "~" + std::to_string(n) + suffix;
        if (taken.insert(alias).second) break;
      }
      if (n < limit) {
        result.emplace(name, prefix + "~" + std::to_string(n++) + suffix);
        break;
      }
    }
  }
  return result;
}

std::map<std::string, std::string> ListShortNames(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(NativePath(folder), error), end; !error && it != end; it.increment(error))
    names.push_back(Utf8Path(it->path().filename()));
  return MakeShortNames(names);
}

} // namespace pv
