#pragma once
// A fresh folder for one test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace pv {

class TTempFolder {
public:
  TTempFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "pvtest-XXXXXX").string();
    FPath = ::mkdtemp(pattern.data());
  }
  ~TTempFolder() { std::filesystem::remove_all(FPath); }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }
  std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(FPath) / name; }
  void Write(const std::string& name, const std::string& bytes) const
  {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }

private:
  std::string FPath;
};

} // namespace pv
