/*
 * Checks how an ISO image gets from a layout of files to bytes on disk, and what is left behind
 * when that goes wrong. The PipelineImage tests lay out generated source files, build the file
 * system, start the write and wait for its end before comparing bytes, error text or folder
 * contents; some leave these steps to the rig's WriteImage. The CacheThread tests go one level
 * lower and run the read-ahead thread directly on a TIsoImage, without an output file.
 */
#include <chrono>
#include <csignal>
#include <filesystem>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "burner/readcache.h"
#include "burner_rig.h"

namespace pv {

using namespace imagetest;

namespace {

class PipelineImage : public ::testing::Test {
 protected:
  // Sources go under src/, apart from the images being written. The returned path lets a test
  // change the file after it was laid out and look for it in the error text. The check is an
  // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  std::string AddFile(const std::string& dest, const std::string& name, const std::string& bytes)
  {
    const std::string path = temp.File("src/" + name);
    WriteFile(path, bytes);
    EXPECT_EQ(rig.Burner.AddFileToLayout(dest, path), 1);
    return path;
  }

  // Declared before the rig, so it is destroyed after it: the folder outlives the burner that
  // reads and writes in it.
  pv::TTempFolder temp;
  TBurnerRig rig;
};

TEST_F(PipelineImage, ShortImageIsPaddedWithFFToThreeHundredSectors)
{
  rig.Burner.BuildFileSystem(true);
  // Copied now because the write empties HeaderStream, as checked below.
  const std::vector<uint8_t> header = rig.Burner.HeaderStream;
  ASSERT_EQ(header.size(), 26u * 2048);
  rig.Burner.StartImageFileWrite(temp.File("empty.iso"));
  rig.WaitDone();
  EXPECT_EQ(rig.Error, "");
  EXPECT_TRUE(rig.Burner.HeaderStream.empty());
  EXPECT_EQ(rig.Burner.BytesWritten(), 614400);
  const std::string image = ReadAll(temp.File("empty.iso"));
  // Must stop the test on a mismatch: substr below throws when the image is shorter than the
  // header.
  ASSERT_EQ(image.size(), 614400u);
  EXPECT_EQ(image.substr(0, header.size()), std::string(header.begin(), header.end()));
  // 300 sectors are 614400 bytes, so after the 26 header sectors 274 sectors of FF remain.
  EXPECT_EQ(image.substr(header.size()), std::string(614400 - header.size(), '\xFF'));
}

TEST_F(PipelineImage, FilesFollowTheHeaderEachOnItsOwnSectorWithoutPadding)
{
  // The sizes take 342, 2 and 74 sectors, already more than 300 without the header, so no padding
  // is due. 2049 bytes is one byte past a sector boundary.
  const std::string a = Content(700000, 1), b = Content(2049, 2), c = Content(150000, 3);
  AddFile("\\", "a.bin", a);
  rig.Burner.ForceLayoutDirectory("\\Sub");
  AddFile("\\Sub", "b.bin", b);
  AddFile("\\", "empty.bin", "");
  AddFile("\\", "c.bin", c);
  rig.Burner.BuildFileSystem(true);
  const std::vector<uint8_t> header = rig.Burner.HeaderStream;
  const int64_t total = rig.Burner.TotalSectors();
  rig.Burner.StartImageFileWrite(temp.File("files.iso"));
  rig.WaitDone();
  EXPECT_EQ(rig.Error, "");
  // Zero fill up to the next sector: 2049 bytes get 2047 more. The outer modulo keeps an exact
  // multiple from gaining a whole extra sector.
  const auto padded = [](const std::string& s) { return s + std::string((2048 - s.size() % 2048) % 2048, '\0'); };
  // Root files first in chain order, then the subdirectory's.
  const std::string expected = std::string(header.begin(), header.end()) + padded(a) + padded(c) + padded(b);
  EXPECT_EQ(static_cast<int64_t>(expected.size()), total * 2048);
  EXPECT_EQ(ReadAll(temp.File("files.iso")), expected);
  EXPECT_EQ(rig.Burner.BytesWritten(), total * 2048);
}

TEST_F(PipelineImage, SourceProblemsEndTheWriteWithTheirText)
{
  struct Case {
    const char* what;
    size_t bigFirst;  // bytes queued before the file, to fail before or after priming
  };
  // 6000000 bytes are more than the default cache of 4194304, so a file behind them is reached
  // only after priming; with 0 the file comes first.
  for (const Case& c : {Case{"deleted", 0}, Case{"deleted", 6000000}, Case{"resized", 0}, Case{"resized", 6000000}}) {
    SCOPED_TRACE(std::string(c.what) + " after " + std::to_string(c.bigFirst));
    rig.Burner.ResetLayout(65535, 8191);
    if (c.bigFirst) AddFile("\\", "big.bin", Content(c.bigFirst, 4));
    const std::string path = AddFile("\\", "photo.jpg", Content(5000, 5));
    if (std::string(c.what) == "deleted")
      std::filesystem::remove(path);
    else
      WriteFile(path, Content(4000, 5));
    const std::string error = rig.WriteImage(temp.File("out.iso"));
    if (std::string(c.what) == "deleted")
      EXPECT_EQ(error, "CAN'T OPEN FILE \"" + path + "\" OR FILE IS IN USES BY OTHER SOFTWARE");
    else
      EXPECT_EQ(error, "FILE \"" + path + "\" HAS CHANGED SIZE SINCE IT WAS ADDED");
    EXPECT_EQ(rig.DoneFile, path);
    EXPECT_EQ(rig.Burner.CurrentFile(), "");
  }
}

TEST_F(PipelineImage, UncreatableTargetIsReported)
{
  AddFile("\\", "a.txt", "x");
  const std::string target = temp.File("no/such/folder/out.iso");
  EXPECT_EQ(rig.WriteImage(target), "CAN'T CREATE FILE \"" + target + "\" [No such file or directory]");
}

TEST_F(PipelineImage, FailedFileWriteIsAnErrorAndRemovesThePartialImage)
{
#ifdef _WIN32
  GTEST_SKIP() << "the full disk is made with a file size limit (setrlimit), which Windows does not have";
#else
  AddFile("\\", "big.bin", Content(3000000, 6));
  // The file size limit makes the disk "full" after one megabyte.
  std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays unlimited, so the soft one can be raised
  // again afterwards.
  rlimit limit{1 << 20, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string target = temp.File("full.iso");
  const std::string error = rig.WriteImage(target);
  // The limit holds for the whole process, so it is lifted before anything else writes a file.
  limit.rlim_cur = RLIM_INFINITY;
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_EQ(error, "CAN'T WRITE FILE \"" + target + "\" [File too large]");
  EXPECT_FALSE(std::filesystem::exists(target));
#endif
}

// The image goes into a new file that replaces the old one only when it is complete.
TEST_F(PipelineImage, FailedOrAbortedWriteLeavesTheOldImageAsItWas)
{
  // Far larger than the cache, so the abort or the resize below comes while most of the image is
  // still unread.
  const std::string big = Content(40000000, 7);
  const std::string target = temp.File("out/holiday.iso");
  for (const std::string what : {"abort", "resized", "disk full", "left out", "complete"}) {
    SCOPED_TRACE(what);
    rig.Burner.ResetLayout(65535, 8191);
    WriteFile(target, "the old image");
    AddFile("\\", "big.bin", big);
    const std::string photo = AddFile("\\", "photo.jpg", Content(5000, 5));
    if (what == "left out") rig.Burner.AddFileToLayout("\\", temp.File("src/missing.jpg"));
    rig.Burner.BuildFileSystem(true);
    rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    if (what == "disk full") {
      // Without this the signal's default action would kill the test process; ignored, the write
      // fails with an error instead.
      std::signal(SIGXFSZ, SIG_IGN);
      limit.rlim_cur = 1 << 20;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    rig.Burner.StartImageFileWrite(target);
    if (what == "abort") rig.Burner.AbortWrite();
    // Changed after the start, while the 40000000 bytes ahead of it are still being read.
    if (what == "resized") WriteFile(photo, Content(4000, 5));
    rig.WaitDone();
    limit.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The same rig serves all five writes, so the count starts afresh for the next one.
    rig.DoneCount = 0;
    if (what == "complete") {
      EXPECT_EQ(rig.Error, "");
      EXPECT_EQ(std::filesystem::file_size(target), static_cast<uintmax_t>(rig.Burner.TotalSectors() * 2048));
    } else {
      EXPECT_NE(rig.Error, "");
      EXPECT_EQ(ReadAll(target), "the old image");
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp.File("out"))) left.push_back(entry.path().string());
    // The target must be alone in its folder: neither a failed nor a complete write may leave its
    // working file behind.
    EXPECT_EQ(left, std::vector<std::string>{target});
  }
  EXPECT_EQ(rig.Error, "");
}

TEST_F(PipelineImage, CacheSizeIsAtLeastTwoMegabytesInWholeSectors)
{
  EXPECT_EQ(rig.Burner.CacheSize(), 4194304);
  rig.Burner.SetCacheSize(1000);
  EXPECT_EQ(rig.Burner.CacheSize(), 2097152);
  rig.Burner.SetCacheSize(5000000);
  // Rounded down to whole sectors: 5000000 / 2048 gives 2441, and 2441 * 2048 is 4999168.
  EXPECT_EQ(rig.Burner.CacheSize(), 4999168);
}

} // namespace

namespace {

TEST(CacheThread, PrimesWithAFullCacheOrTheWholeImage)
{
  pv::TTempFolder temp;
  WriteFile(temp.File("big.bin"), Content(10000000, 8));
  struct Case {
    int32_t cacheSize;
    bool big;
    int32_t slots;
    size_t primed;
  };
  // Small image: 26 header sectors in one block, then 274 sectors of padding in 9 blocks.
  for (const Case& c : {Case{4194304, true, 64, 63}, Case{2097152, true, 32, 31}, Case{4194304, false, 64, 10}}) {
    TIsoImage image;
    if (c.big) image.AddFileToLayout("\\", temp.File("big.bin"));
    image.BuildHeader(0);
    const int64_t size = (image.EndSector - image.StartSector) * SectorSize;
    TCacheThread cache(image, c.cacheSize, true, size, image.HeaderStream);
    EXPECT_EQ(cache.Slots(), c.slots);
    ASSERT_TRUE(cache.WaitPrimed());
    // No block is taken here, so the count stays where priming left it and can be compared
    // exactly.
    EXPECT_EQ(cache.QueuedBlocks(), c.primed);
  }
}

TEST(CacheThread, AnImageSizeThatDoesNotMatchTheFilesEndsWithAnError)
{
  // One sector too few or too many for the header and files: the write must end, with an
  // error, instead of waiting for bytes that never come.
  pv::TTempFolder temp;
  WriteFile(temp.File("photo.jpg"), Content(5000, 3));
  for (const int64_t wrong : {-SectorSize, SectorSize}) {
    TIsoImage image;
    image.AddFileToLayout("\\", temp.File("photo.jpg"));
    image.BuildHeader(0);
    const int64_t size = (image.EndSector - image.StartSector) * SectorSize + wrong;
    TCacheThread cache(image, 4194304, false, size, image.HeaderStream);
    TCacheBlock block;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Any value but 0 gets the loop started; 0 from TakeBlock marks the end of the blocks. The
    // deadline is tested between calls.
    int32_t taken = -1;
    while (taken != 0 && std::chrono::steady_clock::now() < until) taken = cache.TakeBlock(block);
    EXPECT_EQ(taken, 0) << wrong;
    EXPECT_EQ(cache.ErrorText(), "IMAGE LAYOUT DOES NOT MATCH ITS FILES") << wrong;
  }
}

} // namespace

} // namespace pv
