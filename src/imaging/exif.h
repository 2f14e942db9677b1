// The EXIF block of a photo (the contents of its "Exif" APP1 segment): the few tags the
// programs use, read with libexif, and the one change an edited photo needs.
#pragma once

#include <string>
#include <string_view>

namespace pv {

struct TExifInfo {
  int Orientation = 1;     // raw tag value; 1 when absent
  std::string DateTaken;   // "YYYY-MM-DD HH:MM:SS", empty when absent
  std::string Camera;      // make and model, empty when absent
  bool HasThumbnail = false;
};

// True for the payload of an APP1 segment that holds EXIF.
bool IsExifPayload(std::string_view payload);

// Reads the payload of an EXIF APP1 segment ("Exif\0\0" and the TIFF block). Damaged or foreign
// bytes give the defaults.
TExifInfo ReadExif(std::string_view payload);

// For pixels already turned upright: sets the orientation tag to 1 and drops the embedded
// thumbnail, which no longer shows the photo. libexif would rewrite the whole block when saving
// (moving maker notes and offsets), so the payload is patched in place and every other byte
// stays. The thumbnail's bytes are cut off when they end the block, else blanked.
void MakeExifUpright(std::string& payload);

} // namespace pv
