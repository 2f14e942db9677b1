// A phone photo made for the tests: stored lying on its side with orientation 6 in EXIF and
// XMP, and carrying its stored size, GPS, camera, date, an EXIF thumbnail, an ICC profile, IPTC
// and a comment.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include "imaging/edits.h"
#include "imaging/jpegfile.h"
#include "imaging/jpegsegments.h"
#include "platform/files.h"
#include "testimages.h"

namespace pv {

inline void SetExifEntry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format, const void* value,
                         unsigned components)
{
  ExifEntry* entry = exif_entry_new();
  entry->tag = tag;
  entry->format = format;
  entry->components = components;
  entry->size = exif_format_get_size(format) * components;
  entry->data = static_cast<unsigned char*>(std::malloc(entry->size));
  std::memcpy(entry->data, value, entry->size);
  exif_content_add_entry(data->ifd[ifd], entry);
  exif_entry_unref(entry);
}

inline void SetExifText(ExifData* data, ExifIfd ifd, ExifTag tag, const char* text)
{
  SetExifEntry(data, ifd, tag, EXIF_FORMAT_ASCII, text, unsigned(std::strlen(text) + 1));
}

// The payload of the EXIF APP1 segment, thumbnail included; the size is the stored picture's
// (64 x 48 unless given).
inline std::string PhoneExif(int orientation, const std::string& thumbnail, int width = 64, int height = 48)
{
  ExifData* data = exif_data_new();
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_set_byte_order(data, EXIF_BYTE_ORDER_MOTOROLA);
  unsigned char value[8];
  exif_set_short(value, EXIF_BYTE_ORDER_MOTOROLA, ExifShort(orientation));
  SetExifEntry(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, value, 1);
  SetExifText(data, EXIF_IFD_0, EXIF_TAG_MAKE, "Pixelfone");
  SetExifText(data, EXIF_IFD_0, EXIF_TAG_MODEL, "Pixelfone P7");
  SetExifText(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2024:05:01 12:34:56");
  // Both kinds of number the standard allows for the size.
  exif_set_short(value, EXIF_BYTE_ORDER_MOTOROLA, ExifShort(width));
  SetExifEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, EXIF_FORMAT_SHORT, value, 1);
  exif_set_long(value, EXIF_BYTE_ORDER_MOTOROLA, ExifLong(height));
  SetExifEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, EXIF_FORMAT_LONG, value, 1);
  SetExifText(data, EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE_REF), "N");
  unsigned char latitude[24];
  const ExifRational parts[3] = {{59, 1}, {54, 1}, {3000, 100}};
  for (int i = 0; i < 3; ++i) exif_set_rational(latitude + 8 * i, EXIF_BYTE_ORDER_MOTOROLA, parts[i]);
  SetExifEntry(data, EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, latitude, 3);
  data->data = static_cast<unsigned char*>(std::malloc(thumbnail.size()));
  std::memcpy(data->data, thumbnail.data(), thumbnail.size());
  data->size = unsigned(thumbnail.size());
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  exif_data_save_data(data, &bytes, &size);
  std::string payload(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  exif_data_unref(data);
  return payload;
}

// The XMP of the phone: the orientation as an attribute, the size as elements, as writers do.
inline std::string PhoneXmp(int orientation, int width = 64, int height = 48)
{
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
         "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" tiff:Orientation=\"" +
         std::to_string(orientation) + "\"><exif:PixelXDimension>" + std::to_string(width) +
         "</exif:PixelXDimension><exif:PixelYDimension>" + std::to_string(height) +
         "</exif:PixelYDimension></rdf:Description></rdf:RDF></x:xmpmeta>";
}

inline const std::string PhoneComment = "Harbour at dawn";

inline TJpegSegments PhoneSegments(int orientation, int width = 64, int height = 48)
{
  TBitmap32 small = GradientImage(16, 12);
  const std::string thumbFile = std::string(::testing::TempDir()) + "/phone-thumb.jpg";
  SaveJpeg(small, thumbFile, 80);
  std::string thumbnail;
  ReadWholeFile(thumbFile, thumbnail);
  std::string icc("ICC_PROFILE\0\x01\x01", 14);
  for (int i = 0; i < 300; ++i) icc += char(i * 7);
  return {
      {0xE1, PhoneExif(orientation, thumbnail, width, height)},
      {0xE2, icc},
      {0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + PhoneXmp(orientation, width, height)},
      {0xED, std::string("Photoshop 3.0\0008BIM\x04\x04\0\0\0\0\0\x0c\x1c\x02\x78\0\x07Harbour\0", 39)},
      {0xFE, PhoneComment},
  };
}

// A smooth picture that JPEG keeps closely, but with no two corners alike.
inline TBitmap32 SmoothImage(int width, int height)
{
  TBitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y, ARGB(255, std::uint8_t(x * 255 / (width - 1)), std::uint8_t(y * 255 / (height - 1)), 128));
  return b;
}

// The picture as it should look: taller than wide.
inline TBitmap32 PhoneUpright() { return SmoothImage(48, 64); }

// Writes the phone photo to fileName: upright stored turned a quarter left, which orientation
// 6 turns back.
inline void WritePhonePhoto(const std::string& fileName, const TBitmap32& upright = PhoneUpright())
{
  TBitmap32 stored;
  RotateQuarter(upright, stored, qtLeft);
  SaveJpeg(stored, fileName, 95, PhoneSegments(6, stored.Width(), stored.Height()));
}

} // namespace pv
