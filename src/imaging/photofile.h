// An edited photo and the JPEG file it came from. Saving keeps that file's metadata with the
// orientation set upright (the loaded pixels already are); a photo that was only turned or
// flipped is turned losslessly when its size allows, and re-encoded otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imaging/bitmap32.h"
#include "imaging/exif.h"
#include "imaging/jpegsegments.h"
#include "imaging/orientation.h"

namespace pv {

struct TPhotoSource {
  std::string FileName;            // empty for a picture that has no file (a scan)
  TJpegSegments Metadata;          // to keep, already made upright
  TExifInfo Exif;                  // as the file has it
  TOrientation Stored = orUpright; // the file's orientation, applied when loading
  // Turns and flips made since loading, while they are the only edits.
  std::optional<TOrientation> TurnOnly = orUpright;

  void Turned(TOrientation turn);
  void PixelsEdited() { TurnOnly.reset(); }
};

// Reads what a later save keeps from fileName. A file without readable metadata gives a source
// that keeps nothing.
TPhotoSource ReadPhotoSource(const std::string& fileName);

// Writes bitmap, the picture loaded from source and edited since, to target (replaced whole or
// left as it was). Throws EImageError naming target when it cannot be written.
void SavePhoto(const TBitmap32& bitmap, const std::string& target, int quality, const TPhotoSource& source);

// jpeg turned by turn without decoding its pixels, its metadata segments left out and its
// Huffman tables made for the turned data. False when a partial block at an edge would be
// lost, or jpeg cannot be read.
bool TurnJpegLosslessly(std::string_view jpeg, TOrientation turn, std::string& turned);

} // namespace pv
