/*
 * Checks that paths, file contents and error codes pass unchanged between the program and the
 * system. The first test takes one file with a non-ASCII name through creating, replacing,
 * reading, opening and listing; the others cover separators and renaming. What counts as a
 * separator differs by platform, so those expectations are split.
 */
#include "platform/ospath.h"

#include <cerrno>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "platform/files.h"
#include "platform/shortname.h"

namespace pv {
namespace {

// Names outside every ANSI code page, and bytes that a text-mode file would change.
TEST(OSPath, NonASCIINamesAndEveryByteSurviveTheWayThroughTheSystem)
{
  TTempFolder dir;
  const std::string folder = dir.File("Ärger über Öl");
  const std::string file = folder + "/Grüße Ωmega 日本.bin";
  // The length 9 ends the string just after the zero byte, so adding "f" gives the 10 bytes
  // checked below. The literal is split because "\x1ad" would be read as one hex escape.
  const std::string bytes("a\r\nb\nc\x1a" "d\0e", 9);
  std::filesystem::create_directory(NativePath(folder));
  ASSERT_TRUE(WriteFileAtomically(file, bytes));
  ASSERT_TRUE(WriteFileAtomically(file, bytes + "f"));  // replaces the file it made

  TFileStatus status;
  ASSERT_TRUE(FileStatusOf(file, status));
  EXPECT_TRUE(status.Regular);
  EXPECT_EQ(status.Size, 10);
  std::string read;
  ASSERT_TRUE(ReadWholeFile(file, read));
  EXPECT_EQ(read, bytes + "f");
  const int fd = OpenForReading(file);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenFileSize(fd), 10);
  ::close(fd);
  EXPECT_EQ(CreateNewFile(file), -1);  // it exists

  EXPECT_EQ(LocalFileName(file), "Grüße Ωmega 日本.bin");
  // Each non-ASCII letter becomes one '_' and the blank is dropped, so the first six characters
  // are GR__E_.
  EXPECT_EQ(ListShortNames(folder), (std::map<std::string, std::string>{{"Grüße Ωmega 日本.bin", "GR__E_~1.BIN"}}));
  ASSERT_TRUE(FileStatusOf(folder, status));
  EXPECT_TRUE(status.Directory);
}

TEST(OSPath, SeparatorsOfTheSystem)
{
  EXPECT_EQ(LastPathSeparator("a/b/c.txt"), 3u);
  EXPECT_EQ(LastPathSeparator("c.txt"), std::string::npos);
#ifdef _WIN32
  EXPECT_EQ(LastPathSeparator("C:\\Fotos/2004\\CRLF.BIN"), 13u);
  EXPECT_EQ(WithSeparator("C:\\Fotos\\"), "C:\\Fotos\\");
  EXPECT_EQ(LocalFileName("C:\\Fotos\\CRLF.BIN"), "CRLF.BIN");
#else
  // A '\' is an ordinary character of a Linux file name.
  EXPECT_EQ(LastPathSeparator("/tmp/back\\slash"), 4u);
  // Since '\' belongs to the name here, a '/' is still added.
  EXPECT_EQ(WithSeparator("/tmp/a\\"), "/tmp/a\\/");
#endif
}

TEST(OSPath, RenameOverReplacesAnExistingFile)
{
  TTempFolder dir;
  dir.Write("new", "new");
  dir.Write("old", "old");
  ASSERT_TRUE(RenameOver(dir.File("new"), dir.File("old")));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(dir.File("old"), read));
  EXPECT_EQ(read, "new");
  EXPECT_FALSE(FileExists(dir.File("new")));
  // The first rename moved "new" away, so now the source is missing. errno has to reach the caller
  // unchanged by any cleanup.
  EXPECT_FALSE(RenameOver(dir.File("new"), dir.File("old")));
  EXPECT_EQ(errno, ENOENT);
}

} // namespace
} // namespace pv
