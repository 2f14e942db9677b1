#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "image_support.h"
#include "iso/imagetree.h"

namespace pv {

using namespace imagetest;

namespace {

TEST(AddFolderTree, MirrorsTheFoldersInNameOrder)
{
#ifdef _WIN32
  GTEST_SKIP() << "needs a '\\' in a folder name and a symbolic link, which Windows does not give";
#endif
  pv::TTempFolder temp;
  WriteFile(temp.File("src/b.txt"), "b");
  WriteFile(temp.File("src/a.txt"), "a");
  WriteFile(temp.File("src/Images/x.jpg"), "x");
  WriteFile(temp.File("src/back\\slash/y.jpg"), "y");
  WriteFile(temp.File("elsewhere/z.jpg"), "z");
  std::filesystem::create_directory_symlink(temp.File("elsewhere"), temp.File("src/linked"));
  TIsoImage image;
  AddFolderTree(image, temp.File("src"), "\\");

  std::vector<std::string> root;
  for (const TFEntry* entry : image.Root().Entries) root.push_back(entry->LongName);
  EXPECT_EQ(root, (std::vector<std::string>{"Images", "a.txt", "b.txt", "back_slash"}));
  ASSERT_NE(image.FindLayoutDirectory("\\Images"), nullptr);
  EXPECT_EQ(image.FindLayoutDirectory("\\Images")->Entries.at(0)->SourcePath, temp.File("src/Images/x.jpg"));
  EXPECT_EQ(image.FindLayoutDirectory("\\back_slash")->Entries.size(), 1u);
  EXPECT_EQ(image.FindLayoutDirectory("\\linked"), nullptr);

  EXPECT_THROW(AddFolderTree(image, temp.File("missing"), "\\"), std::runtime_error);
}

} // namespace

} // namespace pv
