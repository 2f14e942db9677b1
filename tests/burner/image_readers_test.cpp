// Every image is read back with independent readers: each must list every name and give
// back the bytes of the sources.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "burner_rig.h"
#include "iso/imagetree.h"

namespace pv {

using namespace imagetest;
namespace fs = std::filesystem;

namespace {

struct TRun {
  int Status;
  std::string Output;
};

TRun Shell(const std::string& command)
{
  TRun run{-1, ""};
  if (FILE* pipe = ::popen(("LC_ALL=C.UTF-8 " + command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.Output.append(buffer, got);
    run.Status = ::pclose(pipe);
  }
  return run;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string Fingerprint(const std::string& bytes)
{
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
}

std::string SevenZip()
{
  for (const char* name : {"7zz", "7z"})
    if (Shell(std::string("command -v ") + name).Status == 0) return name;
  return "";
}

// Every file and folder below root: relative path -> size and hash of the content ("/" for a folder).
std::map<std::string, std::string> Tree(const std::string& root)
{
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(entry.path(), root).string();
    // A name without extension is recorded with a dot ("NOTES.;1"); some readers keep it.
    if (!rel.empty() && rel.back() == '.') rel.pop_back();
    if (entry.is_directory()) {
      tree[rel] = "/";
    } else {
      tree[rel] = Fingerprint(ReadAll(entry.path().string()));
    }
  }
  return tree;
}

// isoinfo prints Joliet names in Latin-1, with "_" for characters outside it.
std::string Latin1(const std::string& utf8, bool* lossless = nullptr)
{
  std::string text;
  if (lossless) *lossless = true;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      text += static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
      text += '_';
      if (lossless) *lossless = false;
    }
  }
  return text;
}

class ImageReaders : public ::testing::Test {
 protected:
#ifdef _WIN32
  void SetUp() override
  {
    GTEST_SKIP() << "the readers (xorriso, 7z, bsdtar, isoinfo) are Linux programs run through a POSIX shell; "
                    "scripts/windows-check.sh compares the Windows image with the Linux one byte for byte";
  }
#endif

  void Source(const std::string& rel, const std::string& bytes) { WriteFile(temp.File("src/" + rel), bytes); }

  // Puts the source tree under "\" the way pvdisc does, and writes the image.
  void Build()
  {
    if (fs::exists(temp.File("src"))) AddFolderTree(rig.Burner, temp.File("src"), "\\");
    ASSERT_EQ(rig.WriteImage(Iso()), "");
  }

  std::string Iso() const { return temp.File("image.iso"); }

  // Extracts with each reader and compares with the sources.
  void CheckWithAllReaders(const std::string& iso)
  {
    const auto expected = fs::exists(temp.File("src")) ? Tree(temp.File("src")) : std::map<std::string, std::string>{};
    const std::string sevenZip = SevenZip();
    ASSERT_NE(sevenZip, "") << "7-Zip is missing";
    const std::map<std::string, std::string> extractors = {
        {"xorriso", "xorriso -osirrox on -indev " + Quote(iso) + " -extract / "},
        {"7z", sevenZip + " x -y " + Quote(iso) + " -o"},
        {"bsdtar", "bsdtar -xf " + Quote(iso) + " -C "},
    };
    for (const auto& [reader, command] : extractors) {
      const std::string out = temp.File("out-" + reader);
      fs::create_directories(out);
      const TRun run = Shell(command + Quote(out));
      EXPECT_EQ(run.Status, 0) << reader << ": " << run.Output;
      EXPECT_EQ(Tree(out), expected) << reader << ": " << run.Output;
    }
    // isoinfo reads both trees on its own: the Joliet names must be the sources' names.
    const TRun joliet = Shell("isoinfo -J -f -i " + Quote(iso));
    EXPECT_EQ(joliet.Status, 0) << joliet.Output;
    std::string listed;
    for (const auto& [rel, content] : expected) listed += "/" + Latin1(rel) + "\n";
    std::vector<std::string> lines;
    std::istringstream in(joliet.Output);
    // isoinfo shows the version suffix that the Joliet identifiers of files carry.
    for (std::string line; std::getline(in, line);) {
      if (line.size() > 2 && line.compare(line.size() - 2, 2, ";1") == 0) line.resize(line.size() - 2);
      if (!line.empty() && line.back() == '.') line.pop_back();
      lines.push_back(line + "\n");
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const auto& line : lines) sorted += line;
    EXPECT_EQ(sorted, listed);
    for (const auto& [rel, content] : expected) {
      bool lossless = true;
      const std::string name = Latin1(rel, &lossless);
      if (content == "/" || !lossless) continue;
      const TRun extract = Shell("isoinfo -J -i " + Quote(iso) + " -x " + Quote("/" + name + (rel.find('.') == std::string::npos ? ".;1" : ";1")));
      EXPECT_TRUE(extract.Output == ReadAll(temp.File("src/" + rel))) << "isoinfo -J -x /" << rel;
    }
    const TRun primary = Shell("isoinfo -l -i " + Quote(iso));
    EXPECT_EQ(primary.Status, 0) << primary.Output;
    EXPECT_EQ(primary.Output.find("rror"), std::string::npos) << primary.Output;
  }

  pv::TTempFolder temp;
  TBurnerRig rig;
};

TEST_F(ImageReaders, EmptyLayout)
{
  Build();
  CheckWithAllReaders(Iso());
}

TEST_F(ImageReaders, DiscContentWithPhotos)
{
  Source("autorun.inf", "[autorun]\r\nopen=Albumscope.exe\r\nicon=Albumscope.exe\r\nlabel=Holiday 2004\r\n");
  Source("title.txt", "Holiday 2004\r\n");
  Source("Albumscope.exe", Content(300000, 1));
  Source("Albums.dat", Content(700, 2));
  for (int i = 0; i < 4; ++i) {
    const std::string name = "2004071" + std::to_string(i) + "0000" + std::to_string(i) + ".jpg";
    Source("Images/" + name, Content(250000 + i * 777, 10 + i));
    Source("Thumbs/" + name, Content(9000 + i, 20 + i));
  }
  Build();
  CheckWithAllReaders(Iso());
  const TRun primary = Shell("isoinfo -f -i " + Quote(Iso()));
  EXPECT_NE(primary.Output.find("/AUTORUN.INF;1"), std::string::npos) << primary.Output;
  EXPECT_NE(primary.Output.find("/ALBUMS~1.EXE;1"), std::string::npos) << primary.Output;
  EXPECT_NE(primary.Output.find("/IMAGES/200407~1.JPG;1"), std::string::npos) << primary.Output;
}

TEST_F(ImageReaders, NestedFoldersOddNamesEmptyFileAndALargeDirectory)
{
  Source("\xC3\x89t\xC3\xA9 2004/Plage \xC3\xA0 Nice.jpg", Content(12345, 3));
  Source("\xC3\x89t\xC3\xA9 2004/deeper/still deeper/\xCE\xA9mega notes.txt", "notes");
  Source("\xC3\x89t\xC3\xA9 2004/deeper/empty file.txt", "");
  Source("NOTES", "no extension");
  // Longer than many readers' short limits, well within what a Joliet record holds.
  const std::string eighty = "A long name as some cameras give their pictures, kept whole on the disc 2004.jpg";
  ASSERT_EQ(eighty.size(), 80u);
  Source(eighty, "eighty");
  Source("Summer holiday 2004 Italy/a.jpg", Content(3000, 4));
  Source("Summer holiday 2004 Spain/a.jpg", Content(3001, 5));
  for (int i = 0; i < 90; ++i) Source("many/picture with a long name " + std::to_string(i) + ".jpg", Content(100 + i, i));
  Build();
  // "NOTES" is recorded as "NOTES." and read back without the dot.
  CheckWithAllReaders(Iso());
}

TEST_F(ImageReaders, RecordsThatEndExactlyAtTheSectorEnd)
{
  // After "." and ".." (68 bytes) these records fill the other 1980 bytes of the sector exactly:
  // 24 of 48 bytes and 18 of 46 in the primary tree of one folder, 33 of 60 in the Joliet tree
  // of the other. The last record stays in the sector and the area stays one sector long.
  const auto numbered = [](const char* prefix, int i, int digits) {
    std::string n = std::to_string(i);
    return prefix + std::string(size_t(digits) - n.size(), '0') + n + ".jpg";
  };
  for (int i = 0; i < 24; ++i) Source("primary/" + numbered("p", i, 7), Content(100 + i, i));
  for (int i = 0; i < 18; ++i) Source("primary/" + numbered("p", i, 6), Content(200 + i, i));
  for (int i = 0; i < 33; ++i) Source("joliet/" + numbered("j", i, 6), Content(300 + i, i));
  Build();
  EXPECT_EQ(rig.Burner.FindLayoutDirectory("\\primary")->ISODirSize, 2048);
  EXPECT_EQ(rig.Burner.FindLayoutDirectory("\\joliet")->JolietDirSize, 2048);
  CheckWithAllReaders(Iso());
}

TEST_F(ImageReaders, ImageAtTheNextWritableAddress)
{
  Source("a.txt", Content(5000, 8));
  Source("Images/b.jpg", Content(70000, 9));
  AddFolderTree(rig.Burner, temp.File("src"), "\\");
  rig.Burner.BuildHeader(12000);
  rig.Burner.StartImageFileWrite(temp.File("session.bin"));
  rig.WaitDone();
  ASSERT_EQ(rig.Error, "");
  // The readers are told where the session was meant to start.
  const std::string session = Quote(temp.File("session.bin"));
  const TRun listing = Shell("xorriso -displacement -12000 -indev " + session + " -find / -type f");
  EXPECT_EQ(listing.Status, 0) << listing.Output;
  EXPECT_NE(listing.Output.find("'/a.txt'"), std::string::npos) << listing.Output;
  const TRun extract = Shell("xorriso -displacement -12000 -osirrox on -indev " + session + " -extract /Images/b.jpg " +
                             Quote(temp.File("b.jpg")));
  EXPECT_EQ(extract.Status, 0) << extract.Output;
  EXPECT_TRUE(ReadAll(temp.File("b.jpg")) == Content(70000, 9));
  const TRun joliet = Shell("isoinfo -J -N 12000 -i " + session + " -x '/Images/b.jpg;1'");
  EXPECT_TRUE(joliet.Output == Content(70000, 9));
}

// Every file given is in the image under a name of its own, whatever its name or where it
// came from, in the eyes of every reader.
TEST_F(ImageReaders, AwkwardTreesKeepEveryFile)
{
  struct Case {
    const char* what;
    std::vector<std::string> files;                            // relative paths
    std::vector<std::pair<std::string, std::string>> links;   // link -> target, relative paths
    std::vector<std::string> folders;                          // given to the image
  };
  const std::string longName(130, 'n'), longerName(200, 'n'), sharedStart(110, 'm');
  const Case cases[] = {
      {"case twins", {"src/a.jpg", "src/A.JPG", "src/a.JPG"}, {}, {"src"}},
      {"long names", {"src/" + longName + ".jpg", "src/" + longerName + ".jpg", "src/" + sharedStart + "1.txt", "src/" + sharedStart + "2.txt"}, {}, {"src"}},
      {"dot names", {"src/...", "src/sub/....", "src/...../x.txt"}, {}, {"src"}},
      {"folders merged by case", {"src/Sub/x.jpg", "src/sub/x.jpg", "src/sub/y.jpg", "src/SUB/X.JPG"}, {}, {"src"}},
      {"same names in two folders", {"one/a.jpg", "one/Images/b.jpg", "two/a.jpg", "two/Images/b.jpg", "two/Images/B.jpg"}, {}, {"one", "two"}},
      {"links", {"src/a.jpg", "elsewhere/b.jpg", "elsewhere/deep/c.jpg"}, {{"src/link.jpg", "src/a.jpg"}, {"src/linked", "elsewhere"}}, {"src"}},
  };
  const std::string sevenZip = SevenZip();
  ASSERT_NE(sevenZip, "") << "7-Zip is missing";
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = temp.File("case" + std::to_string(++number) + "/");
    for (size_t i = 0; i < c.files.size(); ++i) WriteFile(base + c.files[i], Content(1000 + i * 3001, static_cast<unsigned>(number * 10 + i)));
    for (const auto& [link, target] : c.links) fs::create_symlink(base + target, base + link);
    rig.Burner.ResetLayout(65535, 8191);
    std::multiset<std::string> expected;
    for (const std::string& folder : c.folders) {
      AddFolderTree(rig.Burner, base + folder, "\\");
      for (const auto& entry : fs::recursive_directory_iterator(base + folder, fs::directory_options::follow_directory_symlink))
        if (entry.is_regular_file()) expected.insert(Fingerprint(ReadAll(entry.path().string())));
    }
    EXPECT_TRUE(rig.Burner.LeftOut.empty());
    const std::string iso = base + "image.iso";
    ASSERT_EQ(rig.WriteImage(iso), "");

    const std::map<std::string, std::string> extractors = {
        {"xorriso", "xorriso -osirrox on -indev " + Quote(iso) + " -extract / "},
        {"7z", sevenZip + " x -y " + Quote(iso) + " -o"},
        {"bsdtar", "bsdtar -xf " + Quote(iso) + " -C "},
    };
    for (const auto& [reader, command] : extractors) {
      const std::string out = base + "out-" + reader;
      fs::create_directories(out);
      const TRun run = Shell(command + Quote(out));
      EXPECT_EQ(run.Status, 0) << reader << ": " << run.Output;
      std::multiset<std::string> found;
      for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) found.insert(Fingerprint(ReadAll(entry.path().string())));
      EXPECT_EQ(found, expected) << reader << ": " << run.Output;
    }
    // Both trees, as isoinfo lists them: one line per file or folder, no name twice.
    for (const char* tree : {"-J", ""}) {
      const TRun listing = Shell("isoinfo " + std::string(tree) + " -f -i " + Quote(iso));
      EXPECT_EQ(listing.Status, 0) << listing.Output;
      std::istringstream in(listing.Output);
      std::set<std::string> names;
      size_t lines = 0;
      for (std::string line; std::getline(in, line); ++lines) names.insert(line);
      EXPECT_EQ(names.size(), lines) << tree << "\n" << listing.Output;
      EXPECT_GE(lines, expected.size()) << tree << "\n" << listing.Output;
    }
  }
}

} // namespace

} // namespace pv
