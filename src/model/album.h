#pragma once
// An album: a title and its photo list, stored one album per "*.alb" file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/project.h"

namespace pv {

class TAlbum {
public:
  TProject Project;
  std::string Title;
  std::string ReservedText;
  int32_t ReservedValue = 0;
  std::string FileName;  // bare name of the album's own file
  int32_t Position = 0;

  TAlbum() = default;
  // Loads path (never fails) and takes the file's actual name as FileName.
  explicit TAlbum(const std::string& path);

  void AddPhoto(std::unique_ptr<TPhoto> photo) { Project.Add(std::move(photo)); }
  void Clear(bool all);

  // Reading stops at the first damaged or missing field and keeps what came before it.
  // Returns false when it had to stop early.
  bool LoadFromFile(const std::string& path);
  bool LoadFromStream(TByteReader& in);
  bool LoadFromBytes(std::string_view record);
  // Reads only what comes before the photos: the title, the names and the position.
  bool LoadHeadFromFile(const std::string& path);

  // Replaces the file atomically; false (old file untouched) when it cannot be written.
  bool SaveToFile(const std::string& path) const;
  void SaveToStream(TByteWriter& out) const;
  std::string ToBytes() const;

  uint32_t Sectors() const { return Project.Sectors() + 2; }

private:
  bool LoadHead(TByteReader& in);
};

using TAlbumList = std::vector<std::unique_ptr<TAlbum>>;

// Every album file of folder, sorted by Position; empty when the folder holds none. Without
// photos only the heads are read (LoadHeadFromFile).
TAlbumList LoadAlbums(const std::string& folder, bool photos = true);

} // namespace pv
