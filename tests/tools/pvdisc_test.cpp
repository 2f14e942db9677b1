// pvdisc as a user runs it: exit codes, messages, images and discs.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <gtest/gtest.h>

#include "pvdisc_fixture.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

using Pvdisc = PvdiscFixture;

// An image with its volume's dates blanked: each image has the time it was made.
std::string WithoutMakingTime(std::string image)
{
  for (const size_t sector : {16, 17, 18})
    if (image.size() >= (sector + 1) * 2048) std::fill_n(image.begin() + sector * 2048 + 813, 34, '\0');
  return image;
}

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
      {"drives extra", 2, "pvdisc: unexpected argument extra"},
      {"drives -o out.iso", 2, "pvdisc: -o does not go with drives"},
      {"mkiso --drive E: -o out.iso folder", 2, "pvdisc: --drive does not go with mkiso"},
      {"mkiso --test -o out.iso folder", 2, "pvdisc: --test does not go with mkiso"},
      {"write --drive E:x folder", 2, "pvdisc: write needs --drive D:"},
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
  EXPECT_EQ(ReadAll(out + "/Images/A (2).JPG"), "a second file of the same name");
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
  EXPECT_EQ(run.Output, "pvdisc: CAN'T CREATE FILE \"" + temp.File("no/such/out.iso") + "\" [No such file or directory]\n");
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
  const std::string image = WithoutMakingTime(ReadAll(temp.File("out.iso")));
  EXPECT_TRUE(WithoutMakingTime(ReadAll(temp.File("disc.bin"))).substr(0, image.size()) == image);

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
    // A quick blank erases the table of contents only; the old photo's bytes stay behind it.
    const std::string left = ReadAll(temp.File("disc.bin"));
    if (*mode)
      EXPECT_EQ(left.find_first_not_of('\0'), std::string::npos);
    else
      EXPECT_NE(left.find(std::string(100000, 'o')), std::string::npos);
    run = Run("write --drive E: " + temp.File("new"), Emulated("cd-rw"));
    EXPECT_EQ(run.Status, 0) << mode << ": " << run.Output;
    EXPECT_EQ(run.Output, "CD created.\n") << mode;
    const std::string image = WithoutMakingTime(ReadAll(temp.File("new.iso")));
    EXPECT_TRUE(WithoutMakingTime(ReadAll(temp.File("disc.bin"))).substr(0, image.size()) == image) << mode;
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

TEST_F(Pvdisc, MkisoLeavesOutTheImageInsideTheFolderAndRefusesLoops)
{
  Write("src/a.jpg", "a");
  const std::string iso = temp.File("src/out.iso");
  ASSERT_EQ(Run("mkiso -o " + iso + " " + temp.File("src")).Status, 0);
  // The second run finds the first image in the folder it reads.
  TRun run = Run("mkiso -o " + iso + " " + temp.File("src"));
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("pvdisc: LEFT OUT \"" + iso + "\": IT IS THE IMAGE BEING WRITTEN"), std::string::npos) << run.Output;
  EXPECT_EQ(ReadAll(iso).find("OUT.ISO"), std::string::npos);

  const std::string before = ReadAll(iso);
  fs::create_directory_symlink(temp.File("src"), temp.File("src/again"));
  run = Run("mkiso -o " + iso + " " + temp.File("src"));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "pvdisc: LEFT OUT \"" + iso + "\": IT IS THE IMAGE BEING WRITTEN\npvdisc: link \"" + temp.File("src/again") +
                            "\" leads back to \"" + temp.File("src") + "\", a loop\n");
  EXPECT_TRUE(ReadAll(iso) == before);
}

#ifdef _WIN32
TEST_F(Pvdisc, InterruptedMkisoKeepsTheOldImage)
{
  GTEST_SKIP() << "sends POSIX signals to a forked pvdisc";
}
#else
// Whether the process has its own handlers for SIGINT and SIGTERM yet (it may still be loading).
bool Listens(pid_t Process)
{
  std::ifstream status("/proc/" + std::to_string(Process) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:")) {
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      const unsigned long long both = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
      return (caught & both) == both;
    }
  return false;
}

// Ctrl-C or SIGTERM, whenever it comes: either the image is complete or the old one is left
// byte for byte, and an abort says so in its exit code and one line. The signal is sent while
// pvdisc is stopped (SIGSTOP), after a look at its stage: before the new image's file exists
// nothing can have replaced the old one, so the interrupt must end in an abort.
TEST_F(Pvdisc, InterruptedMkisoKeepsTheOldImage)
{
  for (int i = 0; i < 40; ++i) Write("src/photo" + std::to_string(i) + ".jpg", std::string(1000000 + i, static_cast<char>('a' + i % 26)));
  const std::string iso = temp.File("out.iso"), errors = temp.File("errors.txt");
  Write("out.iso", "the old image");
  const std::pair<int, int> cases[] = {{0, SIGINT}, {0, SIGTERM}, {30, SIGINT}, {100, SIGTERM}, {300, SIGINT}, {1000, SIGTERM}};
  for (const auto& [delayMs, signal] : cases) {
    SCOPED_TRACE(std::to_string(delayMs) + " ms, signal " + std::to_string(signal));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
      ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
      ::execl(PV_BIN_DIR "/pvdisc", "pvdisc", "mkiso", "-o", iso.c_str(), temp.File("src").c_str(), nullptr);
      ::_exit(127);
    }
    // The delay counts from the moment pvdisc listens: the stages are scanning, building, writing.
    for (int waited = 0; !Listens(child) && waited < 30000; waited += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, SIGSTOP);
    bool writing = false;  // the new image's file beside the old one exists
    for (const auto& entry : fs::directory_iterator(temp.Path()))
      writing = writing || (entry.path() != iso && entry.path() != errors && entry.path() != temp.File("src"));
    const bool early = !writing && ReadAll(iso) == "the old image";
    ::kill(child, signal);
    ::kill(child, SIGCONT);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string image = ReadAll(iso);
    if (early || WEXITSTATUS(status) != 0) {
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      EXPECT_EQ(ReadAll(errors), "pvdisc: aborted\n");
      EXPECT_EQ(image, "the old image");
    } else {
      EXPECT_GT(image.size(), 40000000u);
      Write("out.iso", "the old image");
    }
    for (const auto& entry : fs::directory_iterator(temp.Path()))
      EXPECT_TRUE(entry.path() == iso || entry.path() == errors || entry.path() == temp.File("src")) << entry.path();
  }
}

// Ctrl-C or SIGTERM while the drive erases: pvdisc stops waiting at once and says that the
// drive finishes on its own, instead of going on to "CD-RW erased." or dying without a word.
TEST_F(Pvdisc, InterruptedBlankStopsWaiting)
{
  for (const auto& [name, status] : {std::pair<std::string, int>{"INT", 130}, {"TERM", 143}}) {
    SCOPED_TRACE(name);
    fs::remove(temp.File("disc.bin"));
    fs::remove(temp.File("disc.bin.state"));
    // The quick blank takes 6 s here, the spin-up 0.4 s.
    const auto start = std::chrono::steady_clock::now();
    const TRun run = Run("blank --drive E:", "PICTORVALE_EMULATED_TIME_SCALE=0.2 " + Emulated("cd-rw") +
                                                 " timeout --preserve-status -k 60 -s " + name + " 2");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(run.Status, status);
    // Under load the signal may come before the drive was told to erase.
    if (run.Output != "pvdisc: aborted\n")
      EXPECT_EQ(run.Output, "pvdisc: the drive goes on erasing the CD-RW; it is blank once the drive is ready again\n"
                            "pvdisc: aborted\n");
  }
}
#endif

// A drive that never finishes its flush: Ctrl-C ends the wait at once instead of after minutes.
TEST_F(Pvdisc, InterruptEndsTheWaitForTheDrive)
{
  Write("src/photo.jpg", std::string(300000, 'p'));
  const TRun run = Run("write --drive E: " + temp.File("src"),
                       "PICTORVALE_EMULATED_DRIVE='E:cd-r:" + temp.File("disc.bin") + ":fail=busy' timeout --preserve-status -k 60 -s INT 5");
  EXPECT_EQ(run.Status, 130);
  EXPECT_EQ(run.Output, "pvdisc: aborted\n");
}

// A write that failed leaves an unfinished session: the next write says so before it stages
// anything, and leaves the disc as it was; a CD-RW takes a write again once it is blanked.
TEST_F(Pvdisc, DiscLeftUnfinishedIsRefusedUntilBlanked)
{
  Write("old/photo.jpg", std::string(1000000, 'o'));
  Write("new/photo.jpg", std::string(200000, 'n'));
  struct TCase {
    std::string Media, Faults, Failure, Refusal;
  };
  const std::string unfinished = "pvdisc: THE DISC HOLDS AN UNFINISHED SESSION OF A WRITE THAT FAILED OR WAS STOPPED: ";
  const TCase cases[] = {
      {"cd-r", "fail=write@200", "pvdisc: WRITER ERROR [MEDIUM ERROR (WRITE ERROR)]\n", unfinished + "IT TAKES NO FURTHER WRITE, USE ANOTHER DISC\n"},
      {"dvd-r", "fail=write@200", "pvdisc: WRITER ERROR [MEDIUM ERROR (WRITE ERROR)]\n", unfinished + "IT TAKES NO FURTHER WRITE, USE ANOTHER DISC\n"},
      {"cd-rw", "fail=eject@50%", "pvdisc: WRITER ERROR [NOT READY (MEDIUM NOT PRESENT)]\n", unfinished + "BLANK IT FIRST\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Media + " " + c.Faults);
    fs::remove(temp.File("disc.bin"));
    fs::remove(temp.File("disc.bin.state"));
    const std::string drive = "PICTORVALE_EMULATED_DRIVE='E:" + c.Media + ":" + temp.File("disc.bin");
    TRun run = Run("write --drive E: " + temp.File("old"), drive + ":" + c.Faults + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Output, c.Failure);
    const std::string before = ReadAll(temp.File("disc.bin")) + ReadAll(temp.File("disc.bin.state"));
    // A new run: the drive's record of the disc outlasts the one that failed.
    run = Run("write --drive E: " + temp.File("new"), drive + "'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Output, c.Refusal);
    EXPECT_TRUE(ReadAll(temp.File("disc.bin")) + ReadAll(temp.File("disc.bin.state")) == before);
  }
  ASSERT_EQ(Run("blank --drive E:", Emulated("cd-rw")).Status, 0);
  const TRun run = Run("write --drive E: " + temp.File("new"), Emulated("cd-rw"));
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "CD created.\n");
}

// A mistyped drive setting is said, not taken for a missing drive.
TEST_F(Pvdisc, MistypedDriveSettingIsNamed)
{
  const TRun run = Run("drives", "PICTORVALE_EMULATED_DRIVE='E:cd-r:" + temp.File("disc.bin") + ":slow=0x'");
  EXPECT_EQ(run.Output.rfind("PICTORVALE_EMULATED_DRIVE: drive \"E:cd-r:" + temp.File("disc.bin") +
                                 ":slow=0x\" left out: fault item \"slow=0x\" not understood",
                             0),
            0u)
      << run.Output;
}

TEST_F(Pvdisc, TestWriteWhereTheDriveWouldReallyWriteIsRefused)
{
  Write("src/photo.jpg", std::string(300000, 'p'));
  const std::string src = temp.File("src");
  for (const std::string media : {"dvd+rw", "dvd-ram"}) {
    SCOPED_TRACE(media);
    const std::string disc = temp.File("disc.bin");
    fs::remove(disc);
    fs::remove(disc + ".state");
    // An earlier disc that a "test" would overwrite.
    Write("old/old.txt", "the earlier disc");
    ASSERT_EQ(Run("write --drive E: " + temp.File("old"), Emulated(media)).Status, 0);
    const std::string before = ReadAll(disc) + ReadAll(disc + ".state");
    const TRun run = Run("write --drive E: --test " + src, Emulated(media));
    EXPECT_EQ(run.Status, 1);
    const std::string name = media == "dvd+rw" ? "DVD+RW" : "DVD-RAM";
    EXPECT_EQ(run.Output, "pvdisc: test write not possible on the " + name + " in drive E: (the drive would really write)\n");
    EXPECT_TRUE(ReadAll(disc) + ReadAll(disc + ".state") == before);
  }
}

} // namespace

} // namespace pv
