/*
 * Carries a JPEG's metadata and orientation from loading to saving, and chooses between turning
 * the stored data and encoding the bitmap. ReadPhotoSource fills the record, Turned adds to its
 * pending turn, and SavePhoto reads both. The lossless path reads the original file again at save
 * time.
 */
#include "imaging/photofile.h"

#include <memory>

#include <turbojpeg.h>

#include "imaging/jpegfile.h"
#include "platform/files.h"

namespace pv {

namespace {

// Indexed by orientation - 1.
constexpr int TransformOps[8] = {TJXOP_NONE,      TJXOP_HFLIP, TJXOP_ROT180,     TJXOP_VFLIP,
                                 TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};

struct THandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};

} // namespace

void TPhotoSource::Turned(TOrientation turn)
{
  // Once PixelsEdited has emptied this, later turns leave it empty, so the save encodes the
  // bitmap.
  if (TurnOnly) TurnOnly = ComposeOrientation(*TurnOnly, turn);
}

TPhotoSource ReadPhotoSource(const std::string& fileName)
{
  TPhotoSource source;
  source.FileName = fileName;
  source.Metadata = ReadMetadataSegmentsFromFile(fileName);
  if (const TJpegSegment* exif = FindExif(source.Metadata)) {
    source.Exif = ReadExif(exif->Payload);
    source.Stored = OrientationFromExif(source.Exif.Orientation);
  }
  // Must follow the reading of Stored, which would otherwise find the orientation already upright.
  MakeSegmentsUpright(source.Metadata);
  return source;
}

bool TurnJpegLosslessly(std::string_view jpeg, TOrientation turn, std::string& turned)
{
  const std::unique_ptr<void, THandleCloser> handle(tjInitTransform());
  if (!handle) return false;
  tjtransform transform{};
  // Orientation 6 picks index 5, TJXOP_ROT90.
  transform.op = TransformOps[OrientationFromExif(turn) - 1];
  transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int result = tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(jpeg.data()),
                                 static_cast<unsigned long>(jpeg.size()), 1, &out, &size, &transform,
                                 TJFLAG_LIMITSCANS);
  // Owned before the result is checked, so a buffer left by a failed transform is freed too.
  const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(out, &tjFree);
  if (result != 0 || !out) return false;
  // The turn keeps the source's Huffman tables, which fit the turned data less well.
  return OptimizeHuffmanTables(std::string_view(reinterpret_cast<const char*>(out), size), turned);
}

void SavePhoto(const TBitmap32& bitmap, const std::string& target, int quality, const TPhotoSource& source)
{
  if (source.TurnOnly && !source.FileName.empty()) {
    std::string original, turned;
    if (ReadWholeFile(source.FileName, original) &&
        TurnJpegLosslessly(original, ComposeOrientation(source.Stored, *source.TurnOnly), turned)) {
      TJpegSegments metadata = source.Metadata;
      // A quarter turn swaps width and height, so the kept metadata takes the bitmap's size.
      SetPixelSize(metadata, bitmap.Width(), bitmap.Height());
      WriteJpegFile(target, WithSegments(turned, metadata));
      return;
    }
  }
  SaveJpeg(bitmap, target, quality, source.Metadata);
}

} // namespace pv
