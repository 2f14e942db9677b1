/*
 * Checks the file helpers against real files: bare names, stored names joined to a folder, album
 * listing, atomic writing and whole reading. Tests that touch the disk make their own TTempFolder,
 * so a count of its entries sees only what that test left there. Writing and reading are checked
 * through each other, so a failure in one can show up in a test of the other.
 */
#include "platform/files.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../temp_folder.h"

namespace pv {
namespace {

TEST(BareName, TakesThePartAfterTheLastSeparatorOfEitherKind)
{
  const std::pair<const char*, const char*> cases[] = {
      {"photo.jpg", "photo.jpg"},          {"C:\\Pics\\photo.jpg", "photo.jpg"},
      {"/home/a/photo.jpg", "photo.jpg"},  {"a/b\\c", "c"},
      {"folder\\", ""},                     {"", ""},
  };
  for (const auto& [path, bare] : cases) EXPECT_EQ(BareName(path), bare) << path;
}

TEST(JoinStoredName, NeverLeavesTheFolder)
{
  // Only the part after the last separator is joined, so the ".." steps go with the rest of the
  // path.
  EXPECT_EQ(JoinStoredName("/x/Images", "..\\..\\etc\\passwd"), "/x/Images/passwd");
  EXPECT_EQ(JoinStoredName("/x/Images/", "/etc/passwd"), "/x/Images/passwd");
  // The bare names here are empty, "." or "..", which would lead to the folder itself or its
  // parent. The refusal is an empty string.
  for (const char* bad : {"", ".", "..", "a/..", "a\\.", "dir/"}) EXPECT_EQ(JoinStoredName("/x", bad), "") << bad;
  // The explicit length keeps the zero byte in the name; system calls would end the name there and
  // open "a".
  EXPECT_EQ(JoinStoredName("/x", std::string("a\0b", 3)), "");
}

// A collection copied from Windows: names stored in Windows-1252, files named in UTF-8.
TEST(JoinStoredName, TakesTheWindowsReadingOfANameThatIsNoUtf8)
{
  TTempFolder dir;
  dir.Write("Café – 1.jpg", "x");
  // In Windows-1252 0xE9 is "é" and 0x96 the dash "–"; as they stand here neither byte is valid
  // UTF-8.
  EXPECT_EQ(JoinStoredName(dir.Path(), "C:\\Old\\Caf\xe9 \x96 1.jpg"), dir.Path() + "/Café – 1.jpg");
  // A file named by the bytes themselves is taken first; a name that leads nowhere stays as it is.
  dir.Write("Caf\xe9.jpg", "x");
  dir.Write("Café.jpg", "x");
  EXPECT_EQ(JoinStoredName(dir.Path(), "Caf\xe9.jpg"), dir.Path() + "/Caf\xe9.jpg");
  EXPECT_EQ(JoinStoredName(dir.Path(), "Gar\xe7on.jpg"), dir.Path() + "/Gar\xe7on.jpg");
}

TEST(ListAlbumFiles, MatchesAlbInAnyCaseAndSkipsFolders)
{
  TTempFolder dir;
  for (const char* name : {"a.alb", "B.ALB", "c.Alb", "d.albx", "alb", "e.txt"}) dir.Write(name, "x");
  std::filesystem::create_directory(dir.Path() + "/folder.alb");
  auto names = ListAlbumFiles(dir.Path());
  // A folder is listed in no fixed order. Sorting by bytes puts capitals first, hence "B.ALB"
  // before "a.alb".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.ALB", "a.alb", "c.Alb"}));
  EXPECT_TRUE(ListAlbumFiles(dir.Path() + "/missing").empty());
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporary)
{
  TTempFolder dir;
  const std::string path = dir.Path() + "/album.alb";
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  ASSERT_TRUE(WriteFileAtomically(path, "new contents"));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "new contents");
  // One entry means the temporary file was renamed away and not left beside the album.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(WriteFileAtomically, FailureKeepsTheOldFile)
{
  TTempFolder dir;
  const std::string path = dir.Path() + "/album.alb";
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  // A folder standing where the new file must go makes the final rename fail.
  EXPECT_FALSE(WriteFileAtomically(dir.Path() + "/missing/x.alb", "data"));
  std::filesystem::create_directory(dir.Path() + "/taken.alb");
  std::ofstream(dir.Path() + "/taken.alb/inside") << "x";
  EXPECT_FALSE(WriteFileAtomically(dir.Path() + "/taken.alb", "data"));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "old");
  // The two entries are album.alb and taken.alb, so neither failed write left a temporary behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(ReadWholeFile, AFolderOrAMissingFileIsNotRead)
{
  TTempFolder dir;
  std::string bytes = "kept";
  EXPECT_FALSE(ReadWholeFile(dir.Path(), bytes));
  EXPECT_FALSE(ReadWholeFile(dir.Path() + "/missing", bytes));
}

TEST(ReadWholeFile, ReadsEveryByteWhateverTheSizeSays)
{
  TTempFolder dir;
  std::string big(3 << 20, '\0');
  // The pattern repeats every 251 bytes, which matches no power-of-two buffer size, so a block
  // lost, doubled or swapped in these 3 MiB changes the contents.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  for (const std::string& contents : {std::string(), std::string("\xff\xd8\0\x1a", 4), big}) {
    ASSERT_TRUE(WriteFileAtomically(dir.Path() + "/photo.jpg", contents));
    // Starting from "old" shows that reading replaces the string, for the empty file as well.
    std::string bytes = "old";
    ASSERT_TRUE(ReadWholeFile(dir.Path() + "/photo.jpg", bytes));
    EXPECT_EQ(bytes, contents);
  }
  // A file the system gives no size for still has contents.
  if (std::filesystem::exists("/proc/self/status")) {
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", bytes));
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
  }
}

} // namespace
} // namespace pv
