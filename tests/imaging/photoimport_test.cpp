#include "imaging/photoimport.h"

#include "imaging/edits.h"
#include "imaging/exif.h"
#include "imaging/imageerror.h"
#include "imaging/jpegfile.h"
#include "imaging/orientation.h"
#include "imaging/photofile.h"
#include "imaging/xmp.h"
#include "exiftool.h"
#include "phonephoto.h"
#include "testimages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "../temp_folder.h"

// The HEVC encoder that makes the HEIC test photo keeps one buffer for the whole process.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libx265.so\n";
}

namespace pv {

namespace {

// A profile as libpng accepts it: a header for RGB data, no tags, some bytes after.
std::string IccProfile()
{
  std::string icc(600, '\0');
  for (std::size_t i = 132; i < icc.size(); ++i) icc[i] = char(i * 13);
  icc[2] = char(600 >> 8), icc[3] = char(600 & 0xFF);
  icc.replace(8, 4, "\x02\x10\0\0", 4);
  icc.replace(12, 12, "mntrRGB XYZ ");
  icc.replace(36, 4, "acsp");
  icc.replace(68, 12, "\0\0\xF6\xD6\0\x01\0\0\0\0\xD3\x2D", 12);
  return icc;
}

const std::string Xmp = PhoneXmp(6);

// The phone's EXIF as the JPEG should hold it: the same bytes, upright, without the thumbnail.
std::string UprightPhoneExif()
{
  std::string exif = PhoneExif(6, "thumb");
  MakeExifUpright(exif);
  return exif;
}

// A photo made from a phone's picture: the pixels stand as upright shows them, and the
// metadata segments hold the EXIF (exif byte for byte where given, with the upright size), the
// ICC profile and the XMP, which say upright with the upright size to any reader.
void ExpectKeptPhone(const std::string& jpeg, const TBitmap32& upright, std::string exif)
{
  const std::string w = std::to_string(upright.Width()), h = std::to_string(upright.Height());
  EXPECT_EQ(ExifTool(jpeg, {"XMP-tiff:Orientation", "XMP-exif:ExifImageWidth", "XMP-exif:ExifImageHeight"}),
            (std::vector<std::string>{"1", w, h}));
  if (!exif.empty()) {
    SetExifPixelSize(exif, upright.Width(), upright.Height());
    EXPECT_EQ(ExifTool(jpeg, {"EXIF:Orientation", "EXIF:ExifImageWidth", "EXIF:ExifImageHeight"}),
              (std::vector<std::string>{"1", w, h}));
  }
  EXPECT_LT(Difference(LoadJpeg(jpeg), upright).Max, 24);
  const TJpegSegments kept = ReadMetadataSegmentsFromFile(jpeg);
  const TJpegSegment* found = FindExif(kept);
  ASSERT_NE(found, nullptr);
  const TExifInfo info = ReadExif(found->Payload);
  EXPECT_EQ(info.Orientation, 1);
  EXPECT_FALSE(info.HasThumbnail);
  EXPECT_EQ(info.Camera, "Pixelfone P7");
  EXPECT_EQ(info.DateTaken, "2024-05-01 12:34:56");
  if (!exif.empty()) EXPECT_EQ(found->Payload, exif);
  int icc = 0, xmps = 0;
  for (const TJpegSegment& s : kept) {
    icc += s.Marker == 0xE2 && s.Payload == std::string("ICC_PROFILE\0\x01\x01", 14) + IccProfile();
    xmps += s.Marker == 0xE1 && s.Payload == std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                                                 PhoneXmp(1, upright.Width(), upright.Height());
  }
  EXPECT_EQ(icc, 1);
  EXPECT_EQ(xmps, 1);
}

// The stored picture turned left, with orientation 6 written as the HEIF's own rotation and
// in its EXIF, as phones do, and XMP.
void WriteHeic(const std::string& file, const std::string& exifPayload = PhoneExif(6, "thumb"))
{
  TBitmap32 stored;
  RotateQuarter(PhoneUpright(), stored, qtLeft);
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  heif_image_create(stored.Width(), stored.Height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, stored.Width(), stored.Height(), 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < stored.Height(); ++y)
    for (int x = 0; x < stored.Width(); ++x) {
      const TColor32 c = stored.Pixel(x, y);
      uint8_t* p = plane + y * stride + x * 3;
      p[0] = RedComponent(c), p[1] = GreenComponent(c), p[2] = BlueComponent(c);
    }
  const std::string icc = IccProfile();
  heif_image_set_raw_color_profile(image, "prof", icc.data(), icc.size());
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
  heif_encoder_set_lossy_quality(encoder, 95);
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = heif_orientation_rotate_90_cw;
  heif_image_handle* handle = nullptr;
  heif_context_encode_image(context, image, encoder, options, &handle);
  const std::string exif = exifPayload.substr(6);
  heif_context_add_exif_metadata(context, handle, exif.data(), int(exif.size()));
  heif_context_add_XMP_metadata(context, handle, Xmp.data(), int(Xmp.size()));
  heif_context_write_to_file(context, file.c_str());
  heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);
}

// PhoneUpright() with its lower half half transparent, as the PNG of a phone holds it: turned
// a quarter left, with orientation 6 in its EXIF. The EXIF and the XMP follow the picture data.
void WritePhonePng(const std::string& file, int bitDepth)
{
  TBitmap32 upright = PhoneUpright();
  for (int y = upright.Height() / 2; y < upright.Height(); ++y)
    for (int x = 0; x < upright.Width(); ++x) upright.SetPixel(x, y, (upright.Pixel(x, y) & 0xFFFFFF) | 0x80000000);
  TBitmap32 stored;
  RotateQuarter(upright, stored, qtLeft);
  FILE* out = std::fopen(file.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(stored.Width()), png_uint_32(stored.Height()), bitDepth,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const std::string icc = IccProfile();
  png_set_iCCP(png, info, "phone", PNG_COMPRESSION_TYPE_BASE, reinterpret_cast<png_const_bytep>(icc.data()),
               png_uint_32(icc.size()));
  png_write_info(png, info);
  const int bytes = bitDepth / 8;
  std::vector<png_byte> row(std::size_t(stored.Width()) * 4 * bytes);
  for (int y = 0; y < stored.Height(); ++y) {
    for (int x = 0; x < stored.Width(); ++x) {
      const TColor32 c = stored.Pixel(x, y);
      const std::uint8_t rgba[4] = {RedComponent(c), GreenComponent(c), BlueComponent(c), std::uint8_t(c >> 24)};
      for (int i = 0; i < 4; ++i)
        for (int b = 0; b < bytes; ++b) row[(std::size_t(x) * 4 + i) * bytes + b] = rgba[i];
    }
    png_write_row(png, row.data());
  }
  std::string exif = PhoneExif(6, "thumb");
  png_set_eXIf_1(png, info, png_uint_32(exif.size() - 6), reinterpret_cast<png_bytep>(exif.data() + 6));
  png_text text{};
  text.compression = PNG_ITXT_COMPRESSION_zTXt;
  text.key = const_cast<char*>("XML:com.adobe.xmp");
  text.text = const_cast<char*>(Xmp.c_str());
  text.itxt_length = Xmp.size();
  png_set_text(png, info, &text, 1);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// PhoneUpright() with its lower half laid half over white, as it should come out of the PNG.
TBitmap32 PhoneUprightOverWhite()
{
  TBitmap32 b = PhoneUpright();
  for (int y = b.Height() / 2; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 c = b.Pixel(x, y);
      const auto over = [](unsigned v) { return std::uint8_t((v * 128 + 255 * 127 + 127) / 255); };
      b.SetPixel(x, y, ARGB(255, over(RedComponent(c)), over(GreenComponent(c)), over(BlueComponent(c))));
    }
  return b;
}

// PhoneUpright() in 16 bits per sample, stored as the orientation tag says (by default turned
// a quarter left, with orientation 6), with an ICC profile, XMP, the camera and date in IFD0,
// and EXIF and GPS directories.
void WritePhoneTiff(const std::string& file, TOrientation orientation = orRotate90)
{
  TBitmap32 stored = PhoneUpright();
  // Each orientation undoes itself, but for the two quarter turns.
  ApplyOrientation(stored, orientation == orRotate90 ? orRotate270 : orientation == orRotate270 ? orRotate90 : orientation);
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, stored.Width());
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, stored.Height());
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, stored.Height());
  TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(tif, TIFFTAG_MAKE, "Pixelfone");
  TIFFSetField(tif, TIFFTAG_MODEL, "Pixelfone P7");
  TIFFSetField(tif, TIFFTAG_DATETIME, "2024:05:02 08:00:00");
  const std::string icc = IccProfile();
  TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
  TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(Xmp.size()), Xmp.data());
  // Room for the two directories' places, which are known once they are written.
  TIFFSetField(tif, TIFFTAG_EXIFIFD, uint64_t(0));
  TIFFSetField(tif, TIFFTAG_GPSIFD, uint64_t(0));
  std::vector<uint16_t> row(std::size_t(stored.Width()) * 3);
  for (int y = 0; y < stored.Height(); ++y) {
    for (int x = 0; x < stored.Width(); ++x) {
      const TColor32 c = stored.Pixel(x, y);
      row[x * 3] = uint16_t(RedComponent(c) * 257);
      row[x * 3 + 1] = uint16_t(GreenComponent(c) * 257);
      row[x * 3 + 2] = uint16_t(BlueComponent(c) * 257);
    }
    TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
  }
  TIFFWriteDirectory(tif);
  TIFFCreateEXIFDirectory(tif);
  TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, "2024:05:01 12:34:56");
  TIFFSetField(tif, EXIFTAG_EXPOSURETIME, 1.0 / 60);
  uint64_t exifOffset = 0;
  TIFFWriteCustomDirectory(tif, &exifOffset);
  // libtiff would lose the EXIF directory's fields unless they are freed before the next one.
  TIFFFreeDirectory(tif);
  TIFFCreateGPSDirectory(tif);
  TIFFSetField(tif, GPSTAG_LATITUDEREF, "N");
  const double latitude[3] = {59, 54, 30.5};
  TIFFSetField(tif, GPSTAG_LATITUDE, latitude);
  uint64_t gpsOffset = 0;
  TIFFWriteCustomDirectory(tif, &gpsOffset);
  TIFFSetDirectory(tif, 0);
  TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
  TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
}

// The rationals of tag in the EXIF payload, as numerator/denominator pairs.
std::string ExifRationals(const std::string& payload, ExifIfd ifd, ExifTag tag)
{
  ExifData* data = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(payload.data()),
                                           unsigned(payload.size()));
  std::string text;
  if (ExifEntry* e = exif_content_get_entry(data->ifd[ifd], tag); e && e->format == EXIF_FORMAT_RATIONAL)
    for (unsigned i = 0; i < e->components; ++i) {
      const ExifRational r = exif_get_rational(e->data + 8 * i, exif_data_get_byte_order(data));
      text += std::to_string(r.numerator) + "/" + std::to_string(r.denominator) + " ";
    }
  exif_data_unref(data);
  return text;
}

// A lossless WebP in the extended layout with an EXIF chunk, as phones write it.
std::string WebpWithExif(const TBitmap32& picture, const std::string& exif)
{
  uint8_t* encoded = nullptr;
  const size_t size = WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(picture.Bits()), picture.Width(),
                                             picture.Height(), picture.Width() * 4, &encoded);
  const std::string simple(reinterpret_cast<const char*>(encoded), size);
  WebPFree(encoded);
  const auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
    return out;
  };
  const std::string exifChunk = "EXIF" + le(std::uint32_t(exif.size()), 4) + exif + std::string(exif.size() % 2, '\0');
  const std::string header = "VP8X" + le(10, 4) + le(0x08, 4) + le(std::uint32_t(picture.Width() - 1), 3) +
                             le(std::uint32_t(picture.Height() - 1), 3);
  const std::string body = "WEBP" + header + simple.substr(12) + exifChunk;
  return "RIFF" + le(std::uint32_t(body.size()), 4) + body;
}


}  // namespace

TEST(PhotoImport, HeicStandsUprightAndKeepsItsExifAndProfile)
{
  if (!heif_have_encoder_for_format(heif_compression_HEVC)) GTEST_SKIP() << "libheif has no HEVC encoder here";
  TTempFolder folder;
  WriteHeic(folder.File("phone.heic"));
  EXPECT_EQ(ImageKindOf(folder.File("phone.heic")), ikHeif);

  ConvertToJpeg(folder.File("phone.heic"), folder.File("phone.jpg"), 95);
  // The pixels were turned when decoding, so the EXIF must not turn them again.
  ExpectKeptPhone(folder.File("phone.jpg"), PhoneUpright(), UprightPhoneExif());

  // An EXIF block too long for its JPEG segment is left out, and the rest kept.
  WriteHeic(folder.File("long.heic"), PhoneExif(6, "thumb") + std::string(70000, '\0'));
  ConvertToJpeg(folder.File("long.heic"), folder.File("long.jpg"), 95);
  const TJpegSegments kept = ReadMetadataSegmentsFromFile(folder.File("long.jpg"));
  EXPECT_EQ(FindExif(kept), nullptr);
  EXPECT_EQ(kept.size(), 2u);
}

TEST(PhotoImport, PngIsLaidOverWhiteStandsUprightAndKeepsItsMetadata)
{
  for (const int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    TTempFolder folder;
    WritePhonePng(folder.File("phone.png"), depth);
    EXPECT_EQ(ImportPhoto(folder.File("phone.png")).Bitmap, PhoneUprightOverWhite());
    ConvertToJpeg(folder.File("phone.png"), folder.File("phone.jpg"), 95);
    ExpectKeptPhone(folder.File("phone.jpg"), PhoneUprightOverWhite(), UprightPhoneExif());
  }
}

TEST(PhotoImport, SixteenBitTiffStandsUprightAndKeepsItsMetadata)
{
  TTempFolder folder;
  WritePhoneTiff(folder.File("scan.tif"));
  EXPECT_EQ(ImportPhoto(folder.File("scan.tif")).Bitmap, PhoneUpright());
  ConvertToJpeg(folder.File("scan.tif"), folder.File("scan.jpg"), 95);
  ExpectKeptPhone(folder.File("scan.jpg"), PhoneUpright(), "");
  const std::string exif = FindExif(ReadMetadataSegmentsFromFile(folder.File("scan.jpg")))->Payload;
  EXPECT_EQ(ExifRationals(exif, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME), "1/60 ");
  EXPECT_EQ(ExifRationals(exif, EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE)), "59/1 54/1 61/2 ");

  // libtiff flips pictures itself for some orientations: none may be flipped twice.
  for (const TOrientation orientation : {orFlipHorizontal, orRotate180, orFlipVertical, orTranspose, orRotate270}) {
    SCOPED_TRACE(orientation);
    WritePhoneTiff(folder.File("turned.tif"), orientation);
    EXPECT_EQ(ImportPhoto(folder.File("turned.tif")).Bitmap, PhoneUpright());
  }
}

TEST(PhotoImport, WebpIsReadAndStandsAsItsExifSays)
{
  TTempFolder folder;
  const TBitmap32 picture = SmoothImage(30, 20);
  folder.Write("photo.webp", WebpWithExif(picture, PhoneExif(1, "thumb").substr(6)));
  EXPECT_EQ(ImportPhoto(folder.File("photo.webp")).Bitmap, picture);

  TBitmap32 stored;
  RotateQuarter(PhoneUpright(), stored, qtLeft);
  folder.Write("phone.webp", WebpWithExif(stored, PhoneExif(6, "thumb").substr(6)));
  const TImportedPhoto photo = ImportPhoto(folder.File("phone.webp"));
  EXPECT_EQ(photo.Bitmap, PhoneUpright());
  ASSERT_NE(FindExif(photo.Metadata), nullptr);
  EXPECT_EQ(FindExif(photo.Metadata)->Payload, UprightPhoneExif());
}

TEST(PhotoImport, OtherKindsAndDamagedFilesGiveOneMessageNamingTheFileAndKind)
{
  TTempFolder folder;
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Expected;
  };
  const TCase cases[] = {
      {"anim.gif", "GIF89a", "anim.gif: Pictorvale cannot read GIF files"},
      {"notes.xyz", "just text", "notes.xyz: Pictorvale cannot read XYZ files"},
      {"cut.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "cut.png: PNG: "},
      {"cut.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "cut.webp: WebP: "},
      {"cut.tif", std::string("II*\0\x08\0\0\0", 8), "cut.tif: TIFF: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    folder.Write(c.Name, c.Bytes);
    try {
      ImportPhoto(folder.File(c.Name));
      ADD_FAILURE() << "no error";
    } catch (const EImageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Expected), std::string::npos) << error.what();
    }
  }
}

} // namespace pv
