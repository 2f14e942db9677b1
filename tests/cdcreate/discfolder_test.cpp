// A disc written into a folder: all of it under the target's name, or nothing at all.
#include <filesystem>

#include <gtest/gtest.h>

#include "iso/isoimage.h"
#include "cd_fixture.h"
#include "cdcreate/discfolder.h"
#include "cdcreate/staging.h"

namespace pv {
namespace {

class DiscFolder : public CDFixture {
protected:
  DiscFolder()
  {
    Album = MakeAlbum("Holiday", {"a.jpg", "b.jpg"});
    StageCDContents(Layout, Staging, {"Holiday", ViewerFile(), ImageDir(), ThumbDir(), {Album.get()}});
    fs::create_directories(Target().parent_path());
  }

  fs::path Target() const { return fs::path(Scratch("stick")) / "disc"; }
  // Everything in the target's folder: only the finished target may be there.
  std::vector<std::string> Beside() const
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Target().parent_path())) names.push_back(entry.path().filename().string());
    return names;
  }

  std::unique_ptr<TAlbum> Album;
  TIsoImage Layout;
  TStagingFolder Staging;
};

TEST_F(DiscFolder, WritesEveryFileUnderItsDiscNameWithProgress)
{
  std::vector<int64_t> done;
  WriteLayoutToFolder(Layout, Target().string(), [&](int64_t bytes, int64_t total) {
    EXPECT_EQ(total, LayoutBytes(Layout));
    done.push_back(bytes);
    return true;
  });
  EXPECT_EQ(done.back(), LayoutBytes(Layout));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile((Target() / "Albumscope").string(), bytes));  // no dot of the layout
  EXPECT_EQ(bytes, std::string(5000, 'V'));
  for (const char* path : {"autorun.inf", "title.txt", "Albums.dat", "Images/a.jpg", "Thumbs/b.jpg", "index.html",
                           "viewer/viewer.js", "viewer/albums.js"})
    EXPECT_TRUE(fs::is_regular_file(Target() / path)) << path;
  EXPECT_EQ(Beside(), std::vector<std::string>{"disc"});
}

TEST_F(DiscFolder, AbortOrFailureLeavesNothing)
{
  EXPECT_THROW(WriteLayoutToFolder(Layout, Target().string(), [](int64_t, int64_t) { return false; }),
               std::runtime_error);
  EXPECT_TRUE(Beside().empty());

  fs::remove(ImageDir() + "b.jpg");  // gone after it was staged
  try {
    WriteLayoutToFolder(Layout, Target().string(), nullptr);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(ImageDir() + "b.jpg"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(Beside().empty());

  // A file the layout could not take: no folder with fewer files.
  Layout.AddFileToLayout("\\Images", ImageDir() + "gone.jpg");
  try {
    WriteLayoutToFolder(Layout, Target().string(), nullptr);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "FILES THAT CAN'T GO INTO THE IMAGE: \"" + ImageDir() + "gone.jpg\" (NO SUCH FILE)");
  }
  EXPECT_TRUE(Beside().empty());
}

} // namespace
} // namespace pv
