/*
 * Checks that AddFolderTree copies a folder on disk into an image layout, with links followed and
 * problems reported. Each test builds a small source tree in a temporary folder, runs the function
 * on an image and looks at the layout tree or at the exception. Nothing here calls BuildHeader, so
 * the names are those given on adding.
 */
#include <atomic>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "image_support.h"
#include "iso/imagetree.h"

namespace pv {

using namespace imagetest;
namespace fs = std::filesystem;

namespace {

// Gives the long names in stored order, so one comparison checks both content and sequence.
std::vector<std::string> Names(const TDEntry& dir)
{
  std::vector<std::string> names;
  for (const TFEntry* entry : dir.Entries) names.push_back(entry->LongName);
  return names;
}

TEST(AddFolderTree, MirrorsTheFoldersInNameOrderAndFollowsLinks)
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
  fs::create_directory_symlink(temp.File("elsewhere"), temp.File("src/linked"));
  fs::create_symlink(temp.File("src/a.txt"), temp.File("src/c.txt"));
  TIsoImage image;
  AddFolderTree(image, temp.File("src"), "\\");

  // The order goes by byte value, so the capital of "Images" comes before "a.txt". The backslash
  // in a folder name becomes "_", because it separates folders in a layout path. Linked files and
  // folders appear under the name of the link.
  EXPECT_EQ(Names(image.Root()), (std::vector<std::string>{"Images", "a.txt", "b.txt", "back_slash", "c.txt", "linked"}));
  ASSERT_NE(image.FindLayoutDirectory("\\Images"), nullptr);
  EXPECT_EQ(image.FindLayoutDirectory("\\Images")->Entries.at(0)->SourcePath, temp.File("src/Images/x.jpg"));
  EXPECT_EQ(image.FindLayoutDirectory("\\back_slash")->Entries.size(), 1u);
  EXPECT_EQ(Names(*image.FindLayoutDirectory("\\linked")), (std::vector<std::string>{"z.jpg"}));
  EXPECT_TRUE(image.LeftOut.empty());
}

TEST(AddFolderTree, RefusesWhatCannotBeFollowed)
{
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links, which Wine cannot make";
#endif
  // A null link means that no link is made and the missing folder itself is passed in.
  struct Case {
    const char* what;
    const char* link;
    const char* target;
    const char* error;  // with the temporary folder's path in place of "@"
  };
  const Case cases[] = {
      {"missing folder", nullptr, nullptr, "can't read folder \"@/missing\""},
      {"dangling link", "src/Images/gone.jpg", "@/nowhere.jpg", "link \"@/src/Images/gone.jpg\" leads nowhere"},
      {"loop to a parent", "src/Images/up", "@/src", "link \"@/src/Images/up\" leads back to \"@/src\", a loop"},
      {"loop to itself", "src/Images/self", "@/src/Images", "link \"@/src/Images/self\" leads back to \"@/src/Images\", a loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pv::TTempFolder temp;
    // Replaces each "@" by the folder's path and searches again from the start, so that path must
    // not contain an "@" itself.
    const auto filled = [&temp](std::string text) {
      for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, temp.Path());
      return text;
    };
    WriteFile(temp.File("src/Images/a.jpg"), "a");
    // A link may be created before or without its target, which is what makes the dangling case
    // possible.
    if (c.link) fs::create_symlink(filled(c.target), temp.File(c.link));
    TIsoImage image;
    try {
      AddFolderTree(image, temp.File(c.link ? "src" : "missing"), "\\");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      // Finding the text at position 0 tests for a prefix, so the message may say more after it.
      EXPECT_EQ(std::string(error.what()).rfind(filled(c.error), 0), 0u) << error.what();
    }
  }
  // Every problem of a tree in one run, in name order; links that lead only to each other are
  // a loop too.
  pv::TTempFolder temp;
  WriteFile(temp.File("src/a.jpg"), "a");
  fs::create_symlink(temp.File("nowhere.jpg"), temp.File("src/b.jpg"));
  fs::create_symlink(temp.File("src/d.jpg"), temp.File("src/c.jpg"));
  fs::create_symlink(temp.File("src/c.jpg"), temp.File("src/d.jpg"));
  fs::create_symlink(temp.File("gone"), temp.File("src/e"));
  TIsoImage image;
  try {
    AddFolderTree(image, temp.File("src"), "\\");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    const std::string src = temp.File("src/");
    // The walk goes on after a problem and throws once at the end, one line for each and no line
    // end after the last. The good file a.jpg does not suppress the error.
    EXPECT_EQ(std::string(error.what()), "link \"" + src + "b.jpg\" leads nowhere\n" +
                                             "link \"" + src + "c.jpg\" leads to links that lead back to it, a loop\n" +
                                             "link \"" + src + "d.jpg\" leads to links that lead back to it, a loop\n" +
                                             "link \"" + src + "e\" leads nowhere");
  }
}

TEST(AddFolderTree, LeavesOutTheImageBeingWrittenAndStopsWhenAsked)
{
#ifdef _WIN32
  GTEST_SKIP() << "expects the path with '/' throughout; on Windows the folder walk joins with '\\\\'";
#endif
  pv::TTempFolder temp;
  WriteFile(temp.File("src/a.jpg"), "a");
  WriteFile(temp.File("src/out.iso"), "an older image");
  TIsoImage image;
  std::vector<std::string> log;
  image.OnLayoutLog = [&log](const std::string& text, uint8_t) { log.push_back(text); };
  // The path to leave out is written with a detour through "..", so a plain text comparison with
  // the walked path would miss it and the old image would be packed into the new one.
  AddFolderTree(image, temp.File("src"), "\\", {temp.File("src/../src/out.iso")});
  EXPECT_EQ(Names(image.Root()), (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(log, (std::vector<std::string>{"LEFT OUT \"" + temp.File("src/out.iso") + "\": IT IS THE IMAGE BEING WRITTEN"}));

  // The flag is set before the call, so the walk must look at it before it adds its first entry.
  // ResetLayout has emptied the layout, otherwise a.jpg from the first run would remain.
  const std::atomic<bool> stop{true};
  image.ResetLayout(65535, 8191);
  AddFolderTree(image, temp.File("src"), "\\", {"", &stop});
  EXPECT_TRUE(image.Root().Entries.empty());
}

} // namespace

} // namespace pv
