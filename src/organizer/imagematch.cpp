#include "organizer/imagematch.h"

#include <algorithm>
#include <string>

#include "platform/files.h"

namespace pv {

namespace {

std::string UpperName(std::string_view path)
{
  std::string name = BareName(path);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return name;
}

} // namespace

bool SameImageName(std::string_view path, std::string_view storedName)
{
  return UpperName(path) == UpperName(storedName);
}

} // namespace pv
