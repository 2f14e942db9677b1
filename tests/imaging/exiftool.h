// What exiftool, a reader independent of ours, finds in a file: the values of the tags asked
// for, as numbers where they are numbers, "-" for a tag the file lacks.
#pragma once

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pv {

inline std::vector<std::string> ExifTool(const std::string& file, const std::vector<std::string>& tags)
{
  std::string command = "exiftool -T -n";
  for (const std::string& tag : tags) command += " -" + tag;
  command += " '" + file + "' 2>/dev/null";
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string line;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) line += buffer;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  std::vector<std::string> values;
  std::istringstream fields(line);
  for (std::string field; std::getline(fields, field, '\t');) values.push_back(field);
  return values;
}

} // namespace pv
