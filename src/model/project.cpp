/*
 * Holds an album's photos in order and stores them behind the project name and a count.
 * LoadFromStream appends to what is there, so the caller empties the project first, as TAlbum
 * does.
 */
#include "model/project.h"

#include "model/bytes.h"

namespace pv {

int TProject::Add(std::unique_ptr<TPhoto> photo)
{
  std::string text = photo->Caption;
  FPhotos.push_back({std::move(text), std::move(photo)});
  return Count() - 1;
}

TPhoto* TProject::Photo(int index) const
{
  return index >= 0 && index < Count() ? FPhotos[index].Photo.get() : nullptr;
}

void TProject::Clear(bool freePhotos)
{
  // Released photos are not deleted by the clear below; the caller must already hold their
  // pointers.
  if (!freePhotos)
    for (auto& entry : FPhotos) (void)entry.Photo.release();
  FPhotos.clear();
}

void TProject::Reset(bool freePhotos)
{
  Name = "Untitled";
  Clear(freePhotos);
}

void TProject::SaveToStream(TByteWriter& out) const
{
  out.WriteString(Name);
  out.WriteI32(Count());
  for (const auto& entry : FPhotos) entry.Photo->SaveToStream(out);
}

bool TProject::LoadFromStream(TByteReader& in)
{
  int32_t count;
  if (!in.ReadString(Name) || !in.ReadI32(count)) return false;
  // The count is not trusted for allocation: photos are read until it or the bytes run out.
  for (int32_t i = 0; i < count; ++i) {
    auto photo = std::make_unique<TPhoto>();
    // The photo that was cut off is dropped, while those read before it stay.
    if (!photo->LoadFromStream(in)) return false;
    Add(std::move(photo));
  }
  return true;
}

uint32_t TProject::Sectors() const
{
  uint32_t sectors = 1;
  // Each file is rounded up by itself: an image of 2049 bytes and a thumbnail of 100 add 2 + 1
  // sectors.
  for (const auto& entry : FPhotos) sectors += entry.Photo->ImageSectors() + entry.Photo->ThumbSectors();
  return sectors;
}

} // namespace pv
