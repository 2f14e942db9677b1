#pragma once
// The ordered photo list of one album; it owns its photos.
#include <memory>
#include <string>
#include <vector>

#include "model/photo.h"

namespace pv {

class TProject {
public:
  std::string Name;

  TProject() = default;
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // Appends the photo (the list takes it) and returns its index.
  int Add(std::unique_ptr<TPhoto> photo);
  int Count() const { return static_cast<int>(FPhotos.size()); }
  // nullptr when index is out of range.
  TPhoto* Photo(int index) const;
  // The caption the photo had when it was added.
  const std::string& EntryText(int index) const { return FPhotos.at(index).Text; }

  // With freePhotos false the photos are detached, not freed: their other owner keeps them.
  void Clear(bool freePhotos);
  void Reset(bool freePhotos);

  void SaveToStream(TByteWriter& out) const;
  // Appends the photos read; false when the record was cut off.
  bool LoadFromStream(TByteReader& in);

  uint32_t Sectors() const;

private:
  struct TEntry {
    std::string Text;
    std::unique_ptr<TPhoto> Photo;
  };
  std::vector<TEntry> FPhotos;
};

} // namespace pv
