#include "imaging/photoimport.h"

#include "imaging/edits.h"
#include "imaging/exif.h"
#include "imaging/imageerror.h"
#include "imaging/jpegfile.h"
#include "imaging/photofile.h"
#include "phonephoto.h"
#include "testimages.h"

#include <gtest/gtest.h>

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

std::string IccProfile()
{
  std::string icc(600, '\0');
  for (std::size_t i = 0; i < icc.size(); ++i) icc[i] = char(i * 13);
  return icc;
}

// The stored picture turned left, with orientation 6 written as the HEIF's own rotation and
// in its EXIF, as phones do.
void WriteHeic(const std::string& file)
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
  const std::string exif = PhoneExif(6, "thumb").substr(6);
  heif_context_add_exif_metadata(context, handle, exif.data(), int(exif.size()));
  heif_context_write_to_file(context, file.c_str());
  heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);
}

// Left half opaque, right half half transparent, of the same colour.
TBitmap32 PngWithAlpha(const std::string& file)
{
  TBitmap32 b(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) b.SetPixel(x, y, ARGB(x < 10 ? 255 : 128, 200, 40, 0));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 20;
  image.height = 10;
  image.format = PNG_FORMAT_BGRA;
  png_image_write_to_file(&image, file.c_str(), 0, b.Bits(), 0, nullptr);
  return b;
}

// 16 bits per sample, with an ICC profile.
void WriteTiff16(const std::string& file, int width, int height)
{
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  const std::string icc = IccProfile();
  TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
  std::vector<uint16_t> row(std::size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      row[x * 3] = uint16_t(x * 65535 / (width - 1));
      row[x * 3 + 1] = uint16_t(y * 65535 / (height - 1));
      row[x * 3 + 2] = 0x8080;
    }
    TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
  }
  TIFFClose(tif);
}

}  // namespace

TEST(PhotoImport, HeicStandsUprightAndKeepsItsExifAndProfile)
{
  if (!heif_have_encoder_for_format(heif_compression_HEVC)) GTEST_SKIP() << "libheif has no HEVC encoder here";
  TTempFolder folder;
  WriteHeic(folder.File("phone.heic"));
  EXPECT_EQ(ImageKindOf(folder.File("phone.heic")), ikHeif);

  ConvertToJpeg(folder.File("phone.heic"), folder.File("phone.jpg"), 95);
  EXPECT_LT(Difference(LoadJpeg(folder.File("phone.jpg")), PhoneUpright()).Max, 24);
  const TPhotoSource converted = ReadPhotoSource(folder.File("phone.jpg"));
  // The pixels were turned when decoding, so the EXIF must not turn them again.
  EXPECT_EQ(converted.Exif.Orientation, 1);
  EXPECT_EQ(converted.Exif.Camera, "Pixelfone P7");
  EXPECT_EQ(converted.Exif.DateTaken, "2024-05-01 12:34:56");
  bool icc = false;
  for (const TJpegSegment& s : converted.Metadata) icc |= s.Payload == std::string("ICC_PROFILE\0\x01\x01", 14) + IccProfile();
  EXPECT_TRUE(icc);
}

TEST(PhotoImport, PngWithAlphaIsLaidOverWhite)
{
  TTempFolder folder;
  PngWithAlpha(folder.File("alpha.png"));
  const TImportedPhoto photo = ImportPhoto(folder.File("alpha.png"));
  ASSERT_EQ(photo.Bitmap.Width(), 20);
  EXPECT_EQ(photo.Bitmap.Pixel(2, 5), ARGB(255, 200, 40, 0));
  EXPECT_EQ(photo.Bitmap.Pixel(15, 5), ARGB(255, 227, 147, 127));
}

TEST(PhotoImport, SixteenBitTiffKeepsItsProfile)
{
  TTempFolder folder;
  WriteTiff16(folder.File("scan.tif"), 32, 24);
  const TImportedPhoto photo = ImportPhoto(folder.File("scan.tif"));
  ASSERT_EQ(photo.Bitmap.Width(), 32);
  ASSERT_EQ(photo.Bitmap.Height(), 24);
  EXPECT_EQ(photo.Bitmap.Pixel(0, 0), ARGB(255, 0, 0, 128));
  EXPECT_EQ(photo.Bitmap.Pixel(31, 23), ARGB(255, 255, 255, 128));
  ASSERT_EQ(photo.Metadata.size(), 1u);
  EXPECT_EQ(photo.Metadata[0].Payload.substr(14), IccProfile());
}

TEST(PhotoImport, WebpIsRead)
{
  TTempFolder folder;
  const TBitmap32 picture = SmoothImage(30, 20);
  uint8_t* bytes = nullptr;
  const size_t size = WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(picture.Bits()), 30, 20, 120, &bytes);
  folder.Write("photo.webp", std::string(reinterpret_cast<const char*>(bytes), size));
  WebPFree(bytes);
  EXPECT_EQ(ImportPhoto(folder.File("photo.webp")).Bitmap, picture);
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
