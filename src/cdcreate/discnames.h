#pragma once
// The name under which each photo's image and thumbnail go onto a disc or into a folder,
// decided once, so that the layout, Albums.dat and albums.js all name the file as the disc
// holds it.
#include <functional>
#include <string>
#include <unordered_map>

namespace pv {

// Longest photo name on a disc, in characters: what a Joliet record holds.
constexpr size_t MaxDiscNameChars = 103;

// The name as a disc records it for every reader: characters that Joliet or Windows refuse,
// or that lie outside UCS-2, become "_", as do trailing dots and blanks (Windows drops them);
// a name too long for a record is cut before its extension.
std::string DiscSafeName(const std::string& name);

// Whether a folder can hold a file of this name beside those it took before; takes it if so.
using TNameTaker = std::function<bool(const std::string& name)>;

class TPhotoNames {
public:
  // Without taker: names a disc records unchanged, unique however the readers compare letter
  // case. With taker (a folder write): the photo's own name wherever the folder takes it.
  explicit TPhotoNames(TNameTaker taker = {});

  // The name for a stored bare name (UTF-8, or Windows-1252 from a collection made there).
  // The same stored name always gets the same name, two different ones never.
  const std::string& NameFor(const std::string& stored);

private:
  bool Take(const std::string& name);
  std::string Numbered(const std::string& name);

  TNameTaker FTaker;
  std::unordered_map<std::string, std::string> FNames;  // stored name -> its name
  std::unordered_map<std::u16string, int> FTaken;          // compare key -> next number to try
};

} // namespace pv
