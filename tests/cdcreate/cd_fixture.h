#pragma once
// Albums of real JPEG files in a base folder of their own, a viewer file, emulated recorders
// and an independent ISO reader, for the staging, write and window tests.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../device/transport_reset.h"
#include "device/aspiloader.h"
#include "device/ptemulation.h"
#include "emulator/emulateddrive.h"
#include "imaging/bitmap32.h"
#include "imaging/jpegfile.h"
#include "model/album.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace pv {

namespace fs = std::filesystem;

// Output of a shell command line; the exit status in status.
inline std::string CommandOutput(const std::string& command, int& status)
{
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  status = ::pclose(pipe);
  return output;
}

// The Joliet paths of an image as isoinfo lists them, each with the name a mounted disc shows
// (no ";1", no trailing dot), and the listed name.
inline std::vector<std::pair<std::string, std::string>> IsoListing(const std::string& iso)
{
  int status = -1;
  const std::string listing = CommandOutput("timeout 30 isoinfo -J -f -i '" + iso + "'", status);
  EXPECT_EQ(status, 0) << listing;
  std::vector<std::pair<std::string, std::string>> paths;
  for (size_t start = 0; start < listing.size();) {
    const size_t end = std::min(listing.find('\n', start), listing.size());
    const std::string listed = listing.substr(start, end - start);
    std::string shown = listed;
    if (shown.size() > 2 && shown.ends_with(";1")) shown.resize(shown.size() - 2);
    if (shown.ends_with(".")) shown.pop_back();
    paths.emplace_back(shown, listed);
    start = end + 1;
  }
  return paths;
}

inline std::vector<std::string> IsoPaths(const std::string& iso)
{
  std::vector<std::string> paths;
  for (const auto& [shown, listed] : IsoListing(iso)) paths.push_back(shown);
  return paths;
}

// One file of an image, read by isoinfo through the Joliet tree.
inline std::string IsoFile(const std::string& iso, const std::string& path)
{
  for (const auto& [shown, listed] : IsoListing(iso)) {
    if (shown != path) continue;
    int status = -1;
    const std::string bytes = CommandOutput("timeout 30 isoinfo -J -x '" + listed + "' -i '" + iso + "'", status);
    EXPECT_EQ(status, 0);
    return bytes;
  }
  ADD_FAILURE() << path << " is not in " << iso;
  return {};
}

class CDFixture : public testing::Test {
protected:
  CDFixture()
  {
    fs::create_directories(AlbumDir() + "Thumbs");
    fs::create_directories(ImageDir());
    fs::create_directories(FResources.Path() + "/Resources");
    FBase.Write("viewer-source", std::string(5000, 'V'));
    fs::copy_file(FBase.File("viewer-source"), ViewerFile());
    // Staging folders land here, so a test can see that none is left behind.
    FOldTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", FTemp.Path().c_str(), 1);
  }
  ~CDFixture() override
  {
    if (FOldTemp.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", FOldTemp.c_str(), 1);
    // Every test starts without a loaded drive layer.
    ResetTransports();
  }

  std::string Base() const { return FBase.Path() + "/"; }
  std::string AlbumDir() const { return Base() + "Albums/"; }
  std::string ImageDir() const { return Base() + "Images/"; }
  std::string ThumbDir() const { return Base() + "Albums/Thumbs/"; }
  std::string ViewerFile() const { return FResources.Path() + "/Resources/Albumscope"; }
  std::string Scratch(const std::string& name) const { return FBase.File(name); }
  // No staging folder of ours is left in the temporary folder.
  bool NoStagingLeft() const
  {
    for (const auto& entry : fs::directory_iterator(FTemp.Path()))
      if (entry.path().filename().string().starts_with("pictorvale-cd-")) return false;
    return true;
  }

  // An album whose photos are real JPEG files in the Images and Thumbs folders (made once per
  // name); saved as fileName in the Albums folder when a name is given.
  std::unique_ptr<TAlbum> MakeAlbum(const std::string& title, const std::vector<std::string>& images,
                                    const std::string& fileName = {}, int position = 0)
  {
    auto album = std::make_unique<TAlbum>();
    album->Title = title;
    album->Position = position;
    for (const std::string& name : images) {
      const std::string image = ImageDir() + name, thumb = ThumbDir() + name;
      if (!fs::exists(image)) WriteJpeg(image, 320, 240, 0xFF000000 | static_cast<uint32_t>(std::hash<std::string>{}(name) & 0xFFFFFF));
      if (!fs::exists(thumb)) WriteJpeg(thumb, 120, 90, 0xFF336699);
      auto photo = std::make_unique<TPhoto>();
      photo->ImageFile = name;
      photo->Caption = "Caption of " + name;
      photo->SetNotes({"A note", "Another line"});
      photo->ImageSize = static_cast<uint32_t>(fs::file_size(image));
      photo->ThumbSize = static_cast<uint32_t>(fs::file_size(thumb));
      album->AddPhoto(std::move(photo));
    }
    if (!fileName.empty()) {
      EXPECT_TRUE(album->SaveToFile(AlbumDir() + fileName));
    }
    return album;
  }

  // Emulated recorders as PICTORVALE_EMULATED_DRIVE describes them ("E:cd-r:<disc file>").
  TEmulatedPassThrough& UseDrives(const std::string& setting)
  {
    FDrives = CreateEmulatedPassThrough(setting);
    SetPassThrough(FDrives.get());
    return *FDrives;
  }

private:
  static void WriteJpeg(const std::string& path, int width, int height, uint32_t colour)
  {
    TBitmap32 bitmap(width, height);
    bitmap.Clear(colour);
    SaveJpeg(bitmap, path, 90);
  }

  TTempFolder FBase;
  TTempFolder FResources;
  TTempFolder FTemp;
  std::string FOldTemp;
  std::unique_ptr<TEmulatedPassThrough> FDrives;
};

} // namespace pv
