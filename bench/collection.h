#pragma once
// A collection as users keep it, for benchmarks that open the organizer over one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/album.h"

namespace pv {

// Album files as users keep them: each photo with a caption and one line of notes. Only the
// album files are written; the tree never opens the pictures at start.
inline void WriteCollection(const std::string& base, int albums, int photos)
{
  std::filesystem::create_directories(base + "Albums/Thumbs");
  std::filesystem::create_directories(base + "Images");
  for (int a = 0; a < albums; ++a) {
    TAlbum album;
    album.Title = "Album " + std::to_string(a + 1);
    album.Position = a;
    for (int p = 0; p < photos; ++p) {
      auto photo = std::make_unique<TPhoto>();
      char name[32];
      std::snprintf(name, sizeof name, "2025%04d-%03d.jpg", a, p + 1);
      photo->ImageFile = name;
      photo->Caption = "Photo " + std::to_string(p + 1) + " of " + album.Title;
      photo->SetNotes({"Taken on the way back from the harbour, late afternoon."});
      photo->ImageSize = 2'500'000;
      photo->ThumbSize = 9'000;
      album.AddPhoto(std::move(photo));
    }
    char file[32];
    std::snprintf(file, sizeof file, "2025010100%04d.alb", a);
    if (!album.SaveToFile(base + "Albums/" + file)) std::abort();
  }
}

} // namespace pv
