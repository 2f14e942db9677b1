// pvdisc as a user runs it: exit codes, messages, images and discs.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "pvdisc_fixture.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

using Pvdisc = PvdiscFixture;

TEST_F(Pvdisc, UsageAndArgumentErrors)
{
  struct Case {
    const char* args;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {"--help", 0, "Usage: pvdisc drives"},
      {"", 2, "pvdisc: no command given"},
      {"burn x", 2, "pvdisc: unknown command burn"},
      {"mkiso folder", 2, "pvdisc: mkiso needs -o OUT.iso"},
      {"mkiso -o out.iso", 2, "pvdisc: no folder given"},
      {"write folder", 2, "pvdisc: write needs --drive D:"},
      {"mkiso -x", 2, "pvdisc: unknown option -x"},
  };
  for (const Case& c : cases) {
    const TRun run = Run(c.args);
    EXPECT_EQ(run.Status, c.status) << c.args;
    EXPECT_NE(run.Output.find(c.text), std::string::npos) << c.args << ": " << run.Output;
  }
}

TEST_F(Pvdisc, MkisoMergesTheFoldersUnderTheRoot)
{
  Write("one/autorun.inf", "[autorun]\r\n");
  Write("one/Images/a.jpg", std::string(5000, 'a'));
  Write("two/Images/b.jpg", std::string(7000, 'b'));
  Write("two/Images/A.JPG", "a second file of the same name");
  const TRun run = Run("mkiso -V 'Holiday 2004' -o " + temp.File("out.iso") + " " + temp.File("one") + " " + temp.File("two"));
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("Created " + temp.File("out.iso")), std::string::npos) << run.Output;
  const std::string out = temp.File("extracted");
  fs::create_directories(out);
  ASSERT_EQ(std::system(("bsdtar -xf " + temp.File("out.iso") + " -C " + out).c_str()), 0);
  EXPECT_EQ(ReadAll(out + "/autorun.inf"), "[autorun]\r\n");
  EXPECT_EQ(ReadAll(out + "/Images/a.jpg"), std::string(5000, 'a'));
  EXPECT_EQ(ReadAll(out + "/Images/b.jpg"), std::string(7000, 'b'));
  EXPECT_FALSE(fs::exists(out + "/Images/A.JPG"));
  const std::string iso = ReadAll(temp.File("out.iso"));
  EXPECT_EQ(iso.substr(16 * 2048 + 40, 32), "Holiday 2004" + std::string(20, ' '));
}

TEST_F(Pvdisc, MkisoFailuresGiveOneLineAndAnExitCode)
{
  Write("src/a.txt", "a");
  TRun run = Run("mkiso -o " + temp.File("out.iso") + " " + temp.File("missing"));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output.rfind("pvdisc: can't read folder \"" + temp.File("missing") + "\"", 0), 0u) << run.Output;
  run = Run("mkiso -o " + temp.File("no/such/out.iso") + " " + temp.File("src"));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "pvdisc: CAN'T CREATE FILE \"" + temp.File("no/such/out.iso") + "\"\n");
}

TEST_F(Pvdisc, DrivesListsTheEmulatedRecorder)
{
  const TRun run = Run("drives", Emulated("cd-r"));
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find(",E: "), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("writes: CD-R, CD-RW"), std::string::npos) << run.Output;
  EXPECT_NE(Run("drives", "PICTORVALE_EMULATED_DRIVE=").Output.find("No CD or DVD drives found."), std::string::npos);
}

TEST_F(Pvdisc, WriteMakesTheSameDiscAsTheImageAndRefusesAFullDisc)
{
  Write("src/title.txt", "Holiday 2004\r\n");
  Write("src/photo.jpg", std::string(300000, 'p'));
  const std::string src = temp.File("src");
  ASSERT_EQ(Run("mkiso -o " + temp.File("out.iso") + " " + src).Status, 0);

  TRun run = Run("write --drive E: --test " + src, Emulated("cd-r"));
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "Test was successful.\n");
  run = Run("write --drive e: " + src, Emulated("cd-r"));
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "CD created.\n");
  const std::string image = ReadAll(temp.File("out.iso"));
  EXPECT_TRUE(ReadAll(temp.File("disc.bin")).substr(0, image.size()) == image);

  run = Run("write --drive E: " + src, Emulated("cd-r"));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "pvdisc: Not enough free space on CD!\n");
  run = Run("write --drive Q: " + src, Emulated("cd-r"));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "pvdisc: no CD/DVD drive Q:\n");
}

TEST_F(Pvdisc, BlankErasesAWrittenCDRWForANewWrite)
{
  Write("old/photo.jpg", std::string(300000, 'o'));
  Write("new/photo.jpg", std::string(200000, 'n'));
  ASSERT_EQ(Run("mkiso -o " + temp.File("new.iso") + " " + temp.File("new")).Status, 0);
  for (const char* mode : {"", " --full"}) {
    fs::remove(temp.File("disc.bin"));
    fs::remove(temp.File("disc.bin.state"));
    ASSERT_EQ(Run("write --drive E: " + temp.File("old"), Emulated("cd-rw")).Status, 0) << mode;
    // The closed disc takes nothing more until it is erased.
    EXPECT_EQ(Run("write --drive E: " + temp.File("new"), Emulated("cd-rw")).Output, "pvdisc: Not enough free space on CD!\n");

    TRun run = Run(std::string("blank --drive e:") + mode, Emulated("cd-rw"));
    EXPECT_EQ(run.Status, 0) << mode << ": " << run.Output;
    EXPECT_EQ(run.Output, "CD-RW erased.\n") << mode;
    run = Run("write --drive E: " + temp.File("new"), Emulated("cd-rw"));
    EXPECT_EQ(run.Status, 0) << mode << ": " << run.Output;
    EXPECT_EQ(run.Output, "CD created.\n") << mode;
    const std::string image = ReadAll(temp.File("new.iso"));
    EXPECT_TRUE(ReadAll(temp.File("disc.bin")).substr(0, image.size()) == image) << mode;
  }
}

TEST_F(Pvdisc, BlankRefusesOtherDiscsAndBadArguments)
{
  // A written CD-R and an unwritten DVD+RW: refused, and the disc file and the drive's record of
  // the disc stay as they were.
  Write("src/photo.jpg", std::string(100000, 'p'));
  ASSERT_EQ(Run("write --drive E: " + temp.File("src"), Emulated("cd-r")).Status, 0);
  for (const char* media : {"cd-r", "dvd+rw"}) {
    const std::string disc = ReadAll(temp.File("disc.bin")), state = ReadAll(temp.File("disc.bin.state"));
    const TRun run = Run("blank --drive E: --full", Emulated(media));
    EXPECT_EQ(run.Status, 1) << media;
    EXPECT_EQ(run.Output, "pvdisc: the disc in drive E: is no CD-RW\n") << media;
    EXPECT_TRUE(ReadAll(temp.File("disc.bin")) == disc) << media;
    EXPECT_EQ(ReadAll(temp.File("disc.bin.state")), state) << media;
    fs::remove(temp.File("disc.bin"));
    fs::remove(temp.File("disc.bin.state"));
  }

  struct Case {
    std::string args;
    std::string environment;
    int status;
    std::string text;
  };
  const Case cases[] = {
      {"blank", Emulated("cd-rw"), 2, "pvdisc: blank needs --drive D:\n\nUsage: pvdisc drives"},
      {"blank --drive 1:", Emulated("cd-rw"), 2, "pvdisc: blank needs --drive D:\n\nUsage: pvdisc drives"},
      {"blank --drive E: " + temp.File("src"), Emulated("cd-rw"), 2, "pvdisc: blank takes no folders\n\nUsage:"},
      {"blank --drive", Emulated("cd-rw"), 2, "pvdisc: --drive needs a value\n\nUsage:"},
      {"blank --drive Q:", Emulated("cd-rw"), 1, "pvdisc: no CD/DVD drive Q:\n"},
      {"blank --drive E:", "PICTORVALE_EMULATED_DRIVE=", 1, "pvdisc: no CD/DVD drive E:\n"},
  };
  for (const Case& c : cases) {
    const TRun run = Run(c.args, c.environment);
    EXPECT_EQ(run.Status, c.status) << c.args;
    EXPECT_EQ(run.Output.rfind(c.text, 0), 0u) << c.args << ": " << run.Output;
  }
  EXPECT_FALSE(fs::exists(temp.File("disc.bin.state")));
}

} // namespace

} // namespace pv
