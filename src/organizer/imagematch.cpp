/*
 * Reduces a path to its bare name in upper case, so that two images count as the same when only
 * their folders or the case of the letters a to z differ.
 */
#include "organizer/imagematch.h"

#include <algorithm>
#include <string>

#include "platform/files.h"

namespace pv {

namespace {

std::string Upper(std::string_view text)
{
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

} // namespace

bool SameImageName(std::string_view path, std::string_view storedName)
{
  return ImageNameKey(path) == ImageNameKey(storedName);
}

std::string ImageNameKey(std::string_view path)
{
  return Upper(BareName(path));
}

bool IsJpegName(std::string_view path)
{
  const std::string name = BareName(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  // The last dot stays in the extension: "trip.v2.jpeg" gives ".JPEG", while a name without a dot
  // has returned already.
  const std::string extension = Upper(std::string_view(name).substr(dot));
  return extension == ".JPG" || extension == ".JPEG";
}

} // namespace pv
