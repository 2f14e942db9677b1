#pragma once
// The independent ISO readers (xorriso, 7-Zip, bsdtar, isoinfo), run through a POSIX shell.
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "burner_rig.h"

namespace pv {

namespace imagetest {

struct TShellRun {
  int Status;
  std::string Output;
};

inline TShellRun Shell(const std::string& command)
{
  TShellRun run{-1, ""};
  if (FILE* pipe = ::popen(("LC_ALL=C.UTF-8 " + command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.Output.append(buffer, got);
    run.Status = ::pclose(pipe);
  }
  return run;
}

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

inline std::string Fingerprint(const std::string& bytes)
{
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
}

inline std::string SevenZip()
{
  for (const char* name : {"7zz", "7z"})
    if (Shell(std::string("command -v ") + name).Status == 0) return name;
  return "";
}

// Every file and folder below root: relative path -> size and hash of the content ("/" for a folder).
inline std::map<std::string, std::string> Tree(const std::string& root)
{
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(entry.path(), root).string();
    // A name without extension is recorded with a dot ("NOTES.;1"); some readers keep it.
    if (!rel.empty() && rel.back() == '.') rel.pop_back();
    tree[rel] = entry.is_directory() ? "/" : Fingerprint(ReadAll(entry.path().string()));
  }
  return tree;
}

// The readers that extract: reader -> the command that extracts the image into a folder
// named right after it.
inline std::map<std::string, std::string> Extractors(const std::string& iso)
{
  return {
      {"xorriso", "xorriso -osirrox on -indev " + Quote(iso) + " -extract / "},
      {"7z", SevenZip() + " x -y " + Quote(iso) + " -o"},
      {"bsdtar", "bsdtar -xf " + Quote(iso) + " -C "},
  };
}

// What each reader makes of the image: the extracted tree of each extracting reader (below
// Scratch), and the file names of the Joliet tree as isoinfo lists them, each with "/".
inline std::map<std::string, std::map<std::string, std::string>> ReadersSee(const std::string& iso, const std::string& Scratch)
{
  namespace fs = std::filesystem;
  std::map<std::string, std::map<std::string, std::string>> seen;
  for (const auto& [reader, command] : Extractors(iso)) {
    const std::string out = Scratch + "/" + reader;
    fs::remove_all(out);
    fs::create_directories(out);
    const TShellRun run = Shell(command + Quote(out));
    seen[reader] = Tree(out);
    if (run.Status != 0) seen[reader]["(exit status)"] = std::to_string(run.Status) + ": " + run.Output;
  }
  const TShellRun listing = Shell("isoinfo -J -f -i " + Quote(iso));
  std::istringstream in(listing.Output);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 2 && line.compare(line.size() - 2, 2, ";1") == 0) line.resize(line.size() - 2);
    if (!line.empty() && line.back() == '.') line.pop_back();
    if (!line.empty()) seen["isoinfo"][line.substr(1)] = "listed";
  }
  if (listing.Status != 0) seen["isoinfo"]["(exit status)"] = listing.Output;
  return seen;
}

} // namespace imagetest

} // namespace pv
