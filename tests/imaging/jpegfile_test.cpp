/*
 * Exercises JPEG loading, scaling and saving against stored fixtures, files written to temporary
 * folders and one JPEG compressed in memory. Checks are exact where two decodes of the same data
 * are compared, and carry a tolerance where lossy coding lies between the expected and the actual
 * colour. The helpers build fixture paths, read raw bytes and compare colours without their alpha,
 * so opacity is asserted separately. Error tests look at both the message and what is left behind,
 * in the target bitmap or on disk.
 */
#include "imaging/jpegfile.h"

#include "imaging/imageerror.h"
#include "testimages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>

#include "../temp_folder.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& name)
{
  return std::string(PV_TEST_DATA) + "/imaging/" + name;
}

// A file that cannot be opened yields an empty vector rather than an error, so callers need a
// check on size or content.
std::vector<unsigned char> ReadBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Shifts 0, 8 and 16 visit the three colour bytes and skip alpha. The casts to int come before the
// subtraction because unsigned values would wrap: 125 against 128 must give 3.
int MaxChannelDifference(TColor32 a, TColor32 b)
{
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

}  // namespace

TEST(JpegFile, ReadsProgressiveAndGreyscaleFilesAsOpaqueArgb)
{
  for (const char* name : {"photo_progressive.jpg", "photo_grey.jpg"}) {
    SCOPED_TRACE(name);
    TBitmap32 b = LoadJpeg(Fixture(name));
    ASSERT_EQ(b.Width(), 64);
    ASSERT_EQ(b.Height(), 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(AlphaComponent(b.Pixel(x, y)), 255);
    // The fixture's red rises along x and green along y.
    EXPECT_LT(GreenComponent(b.Pixel(32, 2)), GreenComponent(b.Pixel(32, 45)));
  }
  // One grey sample has to reach red, green and blue unchanged, so these comparisons are exact,
  // while the colour file below gets a margin of 8.
  TBitmap32 grey = LoadJpeg(Fixture("photo_grey.jpg"));
  TColor32 p = grey.Pixel(40, 30);
  EXPECT_EQ(RedComponent(p), GreenComponent(p));
  EXPECT_EQ(GreenComponent(p), BlueComponent(p));
  TBitmap32 colour = LoadJpeg(Fixture("photo_progressive.jpg"));
  EXPECT_NEAR(RedComponent(colour.Pixel(60, 10)), 240, 8);
  EXPECT_NEAR(BlueComponent(colour.Pixel(60, 10)), 128, 8);
}

TEST(JpegFile, DecodesExactlyAsLibjpegsOwnTool)
{
  // djpeg's output of the same file: same upsampling and DCT, same colours.
  const auto ppm = ReadBytes(Fixture("photo_progressive.ppm"));
  // These 13 bytes also pin the size and the depth that the loop below relies on: the samples
  // start at offset 13, three bytes a pixel, with no padding between rows.
  const std::string header = "P6\n64 48\n255\n";
  ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + std::ptrdiff_t(header.size())), header);
  const TBitmap32 b = LoadJpeg(Fixture("photo_progressive.jpg"));
  ASSERT_EQ(b.Width(), 64);
  const unsigned char* rgb = ppm.data() + header.size();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x, rgb += 3) ASSERT_EQ(b.Pixel(x, y), ARGB(255, rgb[0], rgb[1], rgb[2])) << x << "," << y;
}

TEST(JpegFile, ConvertsAdobeCmykToRgb)
{
  // Adobe CMYK files store the inks inverted: 255 means no ink.
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // A null buffer with size 0 makes jpeg_mem_dest allocate one itself. Pointer and size are final
  // only after jpeg_finish_compress, and the buffer outlives jpeg_destroy_compress, so the test
  // has to free it.
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &data, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 8;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  // The defaults depend on in_color_space, so that must be set first. For CMYK input libjpeg picks
  // CMYK storage and writes the Adobe marker.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(16 * 4);
  for (int x = 0; x < 16; ++x) {
    // The change at x = 8 falls on the border of an 8 x 8 block, so each block is flat and the
    // hard edge causes no ringing.
    const bool left = x < 8;  // left: no ink at all; right: full cyan, half black
    row[x * 4 + 0] = left ? 255 : 0;
    row[x * 4 + 1] = 255;
    row[x * 4 + 2] = 255;
    row[x * 4 + 3] = left ? 255 : 128;
  }
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);

  TBitmap32 b = LoadJpegFromMemory(data, size, "cmyk");
  std::free(data);
  ASSERT_EQ(b.Width(), 16);
  EXPECT_LE(MaxChannelDifference(b.Pixel(2, 4), 0xFFFFFFFF), 3);
  // Stored cyan 0 is full ink and leaves no red. Magenta and yellow are absent, so black alone
  // sets green and blue: 255 * 128 / 255 = 128.
  EXPECT_LE(MaxChannelDifference(b.Pixel(13, 4), ARGB(255, 0, 128, 128)), 3);
  EXPECT_EQ(AlphaComponent(b.Pixel(13, 4)), 255);
}

// In libjpeg a premature end and corrupt scan data are mere warnings, after which decoding goes on
// with made-up data. The loader has to turn them into errors.
TEST(JpegFile, BadFilesRaiseErrorsNamingTheFileAndCause)
{
  struct Case {
    const char* File;
    const char* Cause;
  };
  const Case cases[] = {
      {"missing.jpg", "No such file"},
      {"empty.jpg", "Empty input file"},
      {"not_a_jpeg.jpg", "Not a JPEG file"},
      {"truncated.jpg", "Premature end of JPEG file"},
      {"truncated_mid_scan.jpg", "Premature end of JPEG file"},
      {"progressive_cut_between_scans.jpg", "Premature end of JPEG file"},
      {"corrupt_scan.jpg", "Corrupt JPEG data"},
      {"corrupt_header.jpg", "Empty JPEG image"},
      {"huge_dimensions.jpg", "65000 x 65000 pixels is larger than the limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = Fixture(c.File);
    try {
      LoadJpeg(path);
      ADD_FAILURE() << "no error";
    } catch (const EImageError& e) {
      const std::string message = e.what();
      // Searching backwards from position 0 can match only at the start, so this demands the path
      // as a prefix, not just somewhere in the text.
      EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Cause), std::string::npos) << message;
    }
  }
}

// The counterpart of the truncated fixtures above: with all picture data present, a missing end
// marker must not count as damage. Appending the marker 0xFF 0xD9 in memory gives the reference,
// which must decode to identical pixels.
TEST(JpegFile, FileLackingOnlyItsEndMarkerGivesTheWholePicture)
{
  for (const char* name : {"no_end_marker.jpg", "progressive_no_end_marker.jpg"}) {
    SCOPED_TRACE(name);
    auto bytes = ReadBytes(Fixture(name));
    const TBitmap32 loaded = LoadJpeg(Fixture(name));
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    const TBitmap32 whole = LoadJpegFromMemory(bytes.data(), bytes.size(), name);
    ASSERT_EQ(loaded.Width(), whole.Width());
    ASSERT_EQ(loaded.Height(), whole.Height());
    EXPECT_TRUE(std::equal(loaded.Bits(), loaded.Bits() + loaded.PixelCount(), whole.Bits()));
  }
}

// The limit is inclusive: 3072 pixels pass a limit of 3072 and fail one of 3071.
TEST(JpegFile, RefusesImagesOverTheCallersPixelLimit)
{
  EXPECT_THROW(LoadJpeg(Fixture("photo_progressive.jpg"), 64 * 48 - 1), EImageError);
  EXPECT_EQ(LoadJpeg(Fixture("photo_progressive.jpg"), 64 * 48).Width(), 64);
}

TEST(JpegFile, PicksTheSmallestDctScaleThatCoversTheFittedPicture)
{
  struct Case {
    TImageSize Full, Box;
    int Eighths;
  };
  // The pairs around a boundary matter most. A width of 750 is exactly 6000 / 8, so one eighth
  // suffices, while 751 needs two. Likewise 4000 * 2 / 8 = 1000 falls short of a height of 1001,
  // which moves the answer to 4.
  const Case cases[] = {
      {{6000, 4000}, {0, 0}, 8},        // no box: full size
      {{6000, 4000}, {1280, 1024}, 2},  // fitted 1280 x 853; 1/4 gives 1500 x 1000
      {{6000, 4000}, {160, 120}, 1},
      {{6000, 4000}, {3000, 0}, 4},     // only the width limits
      {{6000, 4000}, {0, 1001}, 4},
      {{6000, 4000}, {750, 0}, 1},
      {{6000, 4000}, {751, 0}, 2},
      {{6000, 4000}, {6000, 4000}, 8},
      {{6000, 4000}, {9000, 9000}, 8},  // never enlarged, so no scale helps
      {{4000, 6000}, {1280, 1024}, 2},  // upright: the height limits
      {{0, 0}, {100, 100}, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JpegScaleEighths(c.Full, c.Box), c.Eighths)
        << c.Full.Width << "x" << c.Full.Height << " into " << c.Box.Width << "x" << c.Box.Height;
}

TEST(JpegFile, ScaledDecodeCoversTheFittedSizeAndKeepsTheColours)
{
  TTempFolder dir;
  const fs::path path = dir / "odd.jpg";
  SaveJpeg(GradientImage(41, 31), path.string(), 95);
  const TBitmap32 full = LoadJpeg(path.string());
  for (const TImageSize box : {TImageSize{5, 0}, TImageSize{6, 6}, TImageSize{11, 30}, TImageSize{20, 0}}) {
    SCOPED_TRACE(std::to_string(box.Width) + "x" + std::to_string(box.Height));
    TBitmap32 b;
    // The return value is the full size of the picture, not that of the reduced bitmap.
    EXPECT_EQ(LoadJpeg(path.string(), b, box), (TImageSize{41, 31}));
    const int eighths = JpegScaleEighths({41, 31}, box);
    ASSERT_LT(eighths, 8);
    // Scaled sizes round up: at one eighth, 41 x 31 becomes (41 + 7) / 8 = 6 by (31 + 7) / 8 = 4.
    EXPECT_EQ(b.Width(), (41 * eighths + 7) / 8);
    EXPECT_EQ(b.Height(), (31 * eighths + 7) / 8);
    // A side of 0 sets no limit, so 1e9 keeps it from ever being the smaller ratio.
    const double fit = std::min(box.Width ? box.Width / 41.0 : 1e9, box.Height ? box.Height / 31.0 : 1e9);
    EXPECT_GE(b.Width(), int(41 * fit));
    EXPECT_GE(b.Height(), int(31 * fit));
    // Each scaled pixel stands for a block of the full picture.
    const int block = 8 / eighths;
    // The block's middle is the fair partner: at one eighth, pixel (1, 1) is compared with (12,
    // 12), at four eighths with (3, 3).
    EXPECT_LE(MaxChannelDifference(b.Pixel(1, 1), full.Pixel(block + block / 2, block + block / 2)), 24);
  }
}

TEST(JpegFile, DecodesIntoTheBufferOfThePreviousPictureOfTheSameSize)
{
  TTempFolder dir;
  SaveJpeg(GradientImage(64, 48), (dir / "a.jpg").string(), 90);
  SaveJpeg(NumberedImage(48, 64), (dir / "b.jpg").string(), 90);
  TBitmap32 out;
  LoadJpeg(Fixture("photo_progressive.jpg"), out);
  const TColor32* buffer = out.Bits();
  LoadJpeg((dir / "a.jpg").string(), out);
  EXPECT_EQ(out.Bits(), buffer);
  EXPECT_EQ(out, LoadJpeg((dir / "a.jpg").string()));
  LoadJpeg((dir / "b.jpg").string(), out);  // turned: same pixel count
  EXPECT_EQ(out.Bits(), buffer);
  EXPECT_EQ(out.Width(), 48);

  // A failed decode leaves nothing half-written behind.
  for (const char* bad : {"truncated.jpg", "missing.jpg", "not_a_jpeg.jpg"}) {
    SCOPED_TRACE(bad);
    // Refilling the bitmap before each bad file makes Empty() prove that this failure cleared it,
    // not the one before.
    LoadJpeg((dir / "a.jpg").string(), out);
    EXPECT_THROW(LoadJpeg(Fixture(bad), out), EImageError);
    EXPECT_TRUE(out.Empty());
  }
}

TEST(JpegFile, WritesA24BitBaselineFileThatReadsBackOpaque)
{
  TTempFolder dir;
  TBitmap32 source = GradientImage(40, 30);
  // The whole picture becomes one flat colour. The differing pixel at (5, 5) lies in another 16 x
  // 16 block than (20, 20), so it cannot disturb the colour compared below.
  source.Clear(source.Pixel(0, 0) & 0x00FFFFFF);  // fully transparent: alpha must not matter
  source.SetPixel(5, 5, 0x00FF8040);
  const fs::path path = dir / "out.jpg";
  SaveJpeg(source, path.string(), 100);

  const auto bytes = ReadBytes(path);
  ASSERT_GT(bytes.size(), 4u);
  // Looks for a marker as a pair of neighbouring bytes. Compressed scan data cannot fake one of
  // these, since JPEG follows a 0xFF there with a stuffed zero or a restart marker.
  auto has = [&](unsigned char a, unsigned char b) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
      if (bytes[i] == a && bytes[i + 1] == b) return true;
    return false;
  };
  EXPECT_TRUE(has(0xFF, 0xC0));   // baseline frame
  EXPECT_FALSE(has(0xFF, 0xC2));  // not progressive

  TBitmap32 back = LoadJpeg(path.string());
  ASSERT_EQ(back.Width(), 40);
  ASSERT_EQ(back.Height(), 30);
  EXPECT_EQ(AlphaComponent(back.Pixel(20, 20)), 255);
  EXPECT_LE(MaxChannelDifference(back.Pixel(20, 20), source.Pixel(20, 20)), 4);
  EXPECT_FALSE(fs::exists(path.string() + ".part"));
}

// 326 is 256 + 70, so its low eight bits are 70 and both files must match byte for byte. The
// larger file at 100 shows that quality has an effect at all.
TEST(JpegFile, QualityUsesTheLowEightBitsOfTheSetting)
{
  TTempFolder dir;
  TBitmap32 source = GradientImage(64, 64);
  SaveJpeg(source, (dir / "q70.jpg").string(), 70);
  SaveJpeg(source, (dir / "q326.jpg").string(), 256 + 70);
  SaveJpeg(source, (dir / "q100.jpg").string(), 100);
  EXPECT_EQ(ReadBytes(dir / "q70.jpg"), ReadBytes(dir / "q326.jpg"));
  EXPECT_LT(fs::file_size(dir / "q70.jpg"), fs::file_size(dir / "q100.jpg"));
}

TEST(JpegFile, WriteFailuresNameTheFileAndKeepTheOldOne)
{
  TTempFolder dir;
  TBitmap32 source = GradientImage(8, 8);
  EXPECT_THROW(SaveJpeg(TBitmap32(), (dir / "empty.jpg").string(), 90), EImageError);
  EXPECT_FALSE(fs::exists(dir / "empty.jpg"));

  const std::string noFolder = (dir / "missing" / "x.jpg").string();
  try {
    SaveJpeg(source, noFolder, 90);
    ADD_FAILURE() << "no error";
  } catch (const EImageError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(noFolder + ": ", 0), 0u);
  }

  const fs::path locked = dir / "locked.jpg";
  std::ofstream(locked) << "old";
  fs::permissions(locked, fs::perms::owner_read);
  EXPECT_THROW(SaveJpeg(source, locked.string(), 90), EImageError);
  // Still the three bytes of "old": the failed save neither emptied nor replaced the file.
  EXPECT_EQ(fs::file_size(locked), 3u);

  const fs::path existing = dir / "existing.jpg";
  std::ofstream(existing) << "old";
  SaveJpeg(source, existing.string(), 90);
  EXPECT_EQ(LoadJpeg(existing.string()).Width(), 8);
}

} // namespace pv
