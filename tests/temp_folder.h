/*
 * Makes a randomly named folder under the system's temporary directory on construction and deletes
 * it with its contents on destruction. FPath is set once, as UTF-8 text, and the paths handed out
 * are built from it. Copying is disabled, since two owners would delete the same folder.
 */
#pragma once
// A fresh folder for one test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "platform/ospath.h"

namespace pv {

class TTempFolder {
public:
  TTempFolder()
  {
    // A new folder of a random name; create_directory refuses one that exists.
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::random_device random;
    for (;;) {
      const std::filesystem::path folder = temp / ("pvtest-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(folder, error)) {
        FPath = Utf8Path(folder);
        break;
      }
      // No error means that the name was taken, so the loop draws another.
      if (error) throw std::filesystem::filesystem_error("can't make a test folder", folder, error);
    }
  }
  ~TTempFolder()
  {
    // Taking the error as a value keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(NativePath(FPath), error);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }
  std::filesystem::path operator/(const std::string& name) const { return NativePath(FPath) / NativePath(name); }
  void Write(const std::string& name, const std::string& bytes) const
  {
    std::ofstream(NativePath(File(name)), std::ios::binary) << bytes;
  }

private:
  std::string FPath;
};

} // namespace pv
