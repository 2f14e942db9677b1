/*
 * Runs MakeThumbnailFile on real files in a temporary folder and checks the sizes it returns, the
 * JPEG it writes and the errors it raises. The fixture sets up an image and a thumbnail folder for
 * each test. A successful call needs the stored image on disk as well as the bitmap in memory, so
 * the tests save it first.
 */
#include "imaging/thumbfile.h"

#include "imaging/imageerror.h"
#include "testimages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../temp_folder.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

class ThumbFile : public testing::Test {
protected:
  void SetUp() override
  {
    FBase = FFolder.Path();
    fs::create_directory(FBase / "Images");
    fs::create_directory(FBase / "Thumbs");
    // The closing slash matters, because the tests join folder and file name by plain
    // concatenation.
    FImageDir = (FBase / "Images").string() + "/";
    FThumbDir = (FBase / "Thumbs").string() + "/";
  }

  static std::string Bytes(const fs::path& p)
  {
    // Binary mode keeps Windows from translating line endings in the JPEG data.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  TTempFolder FFolder;
  fs::path FBase;
  std::string FImageDir, FThumbDir;
};

}  // namespace

TEST_F(ThumbFile, WritesTheThumbnailAtQuality90AndReturnsBothSizes)
{
  const TBitmap32 work = GradientImage(640, 480);
  SaveJpeg(work, FImageDir + "20240101-001.jpg", 70);
  const TThumbSizes sizes = MakeThumbnailFile(work, "20240101-001.jpg", FImageDir, FThumbDir);
  EXPECT_EQ(sizes.ImageSize, std::int32_t(fs::file_size(FImageDir + "20240101-001.jpg")));
  EXPECT_EQ(sizes.ThumbSize, std::int32_t(fs::file_size(FThumbDir + "20240101-001.jpg")));

  // The bytes match only with the same thumbnailer settings and quality 90; the 70 above belongs
  // to the stored image alone.
  TBitmap32 expected;
  OrganizerThumbnailer().MakeThumbnail(work, expected);
  SaveJpeg(expected, (FBase / "reference.jpg").string(), 90);
  EXPECT_EQ(Bytes(FThumbDir + "20240101-001.jpg"), Bytes(FBase / "reference.jpg"));
  EXPECT_EQ(LoadJpeg(FThumbDir + "20240101-001.jpg").Width(), 128);
}

TEST_F(ThumbFile, UsesOnlyTheNamePartOfAStoredName)
{
  const TBitmap32 work = GradientImage(64, 48);
  SaveJpeg(work, FImageDir + "a.jpg", 90);
  MakeThumbnailFile(work, "C:\\Pictures\\Images\\a.jpg", FImageDir, FThumbDir);
  EXPECT_TRUE(fs::exists(FThumbDir + "a.jpg"));
}

TEST_F(ThumbFile, FailuresNameTheFileAndWriteNothing)
{
  const TBitmap32 work = GradientImage(64, 48);
  try {
    MakeThumbnailFile(work, "missing.jpg", FImageDir, FThumbDir);
    ADD_FAILURE() << "no error";
  } catch (const EImageError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.jpg"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(FThumbDir + "missing.jpg"));

  SaveJpeg(work, FImageDir + "b.jpg", 90);
  const std::string noThumbs = (FBase / "gone").string() + "/";
  try {
    MakeThumbnailFile(work, "b.jpg", FImageDir, noThumbs);
    ADD_FAILURE() << "no error";
  } catch (const EImageError& e) {
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the full thumbnail path.
    EXPECT_EQ(std::string(e.what()).rfind(noThumbs + "b.jpg: ", 0), 0u) << e.what();
  }
}

} // namespace pv
