// The EXIF block of a photo (the contents of its "Exif" APP1 segment): the few tags the
// programs use, read with libexif, the one change an edited photo needs, and a block made
// afresh for a photo whose file keeps its tags otherwise (TIFF).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The picture's size where the block states it (PixelXDimension and PixelYDimension of the
// EXIF directory, ImageWidth and ImageLength of IFD0), patched in place as above.
void SetExifPixelSize(std::string& payload, int width, int height);

enum TExifIfd { eiImage, eiExif, eiGps };  // IFD0, the EXIF and the GPS directory

// A tag for MakeExif, of a TIFF type from 1 (BYTE) to 10 (SRATIONAL).
struct TExifValue {
  TExifIfd Ifd = eiImage;
  std::uint16_t Tag = 0;
  std::uint16_t Type = 0;
  std::string Bytes;            // BYTE, SBYTE, UNDEFINED and ASCII (with its closing zero)
  std::vector<double> Numbers;  // SHORT, LONG, RATIONAL and their signed kinds
};

// The payload of an EXIF APP1 segment holding values, made with libexif in the byte order
// given; empty when there are no values. Rationals are written as the nearest fraction.
std::string MakeExif(const std::vector<TExifValue>& values, bool bigEndian);

} // namespace pv
