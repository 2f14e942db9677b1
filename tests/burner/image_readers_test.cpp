// Every image is read back with independent readers: each must list every name and give
// back the bytes of the sources.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "burner_rig.h"
#include "readers.h"
#include "iso/imagetree.h"

namespace pv {

using namespace imagetest;
namespace fs = std::filesystem;

namespace {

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
    ASSERT_NE(SevenZip(), "") << "7-Zip is missing";
    for (const auto& [reader, command] : Extractors(iso)) {
      const std::string out = temp.File("out-" + reader);
      fs::create_directories(out);
      const TShellRun run = Shell(command + Quote(out));
      EXPECT_EQ(run.Status, 0) << reader << ": " << run.Output;
      EXPECT_EQ(Tree(out), expected) << reader << ": " << run.Output;
    }
    // isoinfo reads both trees on its own: the Joliet names must be the sources' names.
    const TShellRun joliet = Shell("isoinfo -J -f -i " + Quote(iso));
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
      const TShellRun extract = Shell("isoinfo -J -i " + Quote(iso) + " -x " + Quote("/" + name + (rel.find('.') == std::string::npos ? ".;1" : ";1")));
      EXPECT_TRUE(extract.Output == ReadAll(temp.File("src/" + rel))) << "isoinfo -J -x /" << rel;
    }
    const TShellRun primary = Shell("isoinfo -l -i " + Quote(iso));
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
  const TShellRun primary = Shell("isoinfo -f -i " + Quote(Iso()));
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
  const TShellRun listing = Shell("xorriso -displacement -12000 -indev " + session + " -find / -type f");
  EXPECT_EQ(listing.Status, 0) << listing.Output;
  EXPECT_NE(listing.Output.find("'/a.txt'"), std::string::npos) << listing.Output;
  const TShellRun extract = Shell("xorriso -displacement -12000 -osirrox on -indev " + session + " -extract /Images/b.jpg " +
                             Quote(temp.File("b.jpg")));
  EXPECT_EQ(extract.Status, 0) << extract.Output;
  EXPECT_TRUE(ReadAll(temp.File("b.jpg")) == Content(70000, 9));
  const TShellRun joliet = Shell("isoinfo -J -N 12000 -i " + session + " -x '/Images/b.jpg;1'");
  EXPECT_TRUE(joliet.Output == Content(70000, 9));
}

// Paths as deep and as long as ISO 9660 and Windows allow are read by every reader; a path
// beyond either limit is refused with its place, and no image is made.
TEST_F(ImageReaders, DeepAndLongPathsUpToTheLimits)
{
  const std::string hundredA(100, 'a'), hundredB(100, 'b');
  Source("1/2/3/4/5/6/7/deepest.jpg", Content(4000, 1));  // the folder "7" is on the eighth level
  const std::string file = std::string(49, 'c') + ".jpg";
  ASSERT_EQ((hundredA + "/" + hundredB + "/" + file).size(), 255u);
  Source(hundredA + "/" + hundredB + "/" + file, Content(5000, 2));
  Build();
  EXPECT_TRUE(rig.Burner.LeftOut.empty()) << rig.Burner.LeftOutText();
  CheckWithAllReaders(Iso());

  // One folder more, one character more; a chain of 101 folders; six nested 100-character names.
  const std::string beyond = temp.File("beyond/");
  WriteFile(beyond + "1/2/3/4/5/6/7/8/x.jpg", "too deep");
  WriteFile(beyond + hundredA + "/" + hundredB + "/c" + file, "too long");
  std::string chain = beyond + "chain";
  for (int i = 0; i < 101; ++i) chain += "/d";
  WriteFile(chain + "/x.jpg", "too deep");
  std::string nested = beyond + "nested";
  for (char c = 'e'; c < 'k'; ++c) nested += "/" + std::string(100, c);
  WriteFile(nested + "/x.jpg", "too long");
  rig.Burner.ResetLayout(65535, 8191);
  AddFolderTree(rig.Burner, beyond, "\\");
  EXPECT_TRUE(rig.Burner.LeftOut.empty());
  const std::string deep = "FOLDER DEEPER THAN THE 8 LEVELS OF ISO 9660";
  const std::string length = "PATH ON THE DISC LONGER THAN 255 CHARACTERS";
  std::vector<std::pair<std::string, std::string>> refused = {
      {"\\1\\2\\3\\4\\5\\6\\7\\8", deep},
      {beyond + hundredA + "/" + hundredB + "/c" + file, length},
      {"\\chain\\d\\d\\d\\d\\d\\d\\d", deep},
      {"\\nested\\" + std::string(100, 'e') + "\\" + std::string(100, 'f') + "\\" + std::string(100, 'g'), length},
  };
  std::sort(refused.begin(), refused.end());
  for (int build = 0; build < 2; ++build) {  // a second build lists nothing twice
    rig.Burner.BuildHeader(0);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const TLeftOut& left : rig.Burner.LeftOut) listed.emplace_back(left.Path, left.Reason);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, refused);
  }
  EXPECT_FALSE(rig.Burner.StartImageFileWrite(temp.File("beyond.iso")));
  EXPECT_EQ(rig.Error.rfind("FILES THAT CAN'T GO INTO THE IMAGE: ", 0), 0u) << rig.Error;
  EXPECT_FALSE(fs::exists(temp.File("beyond.iso")));
}

// A file's date as every reader shows it is the source file's own: the same moment after
// extraction, and the local day of the zone the image was made in, with and without daylight
// saving and with a zone of half hours. The disc's own dates are the time it was made.
// Windows takes the zone from the system's settings, which a program cannot change for itself.
#ifndef _WIN32
TEST_F(ImageReaders, DatesAreTheSourcesOwnInEveryZone)
{
  // 15 July 2004, 22:30 UTC: already the 16th east of Greenwich in summer, still the 15th west.
  const std::time_t moment = 1089930600;
  struct TCase {
    const char* Zone;
    const char* Day;  // the local day, as isoinfo lists it
  };
  const TCase cases[] = {{"Europe/Berlin", "Jul 16 2004"}, {"America/New_York", "Jul 15 2004"}, {"Asia/Kolkata", "Jul 16 2004"}};
  const char* const zone = std::getenv("TZ");
  const std::string oldZone = zone ? zone : "";
  Source("Images/photo.jpg", Content(3000, 1));
  Source("notes.txt", "notes");
  for (const char* name : {"Images/photo.jpg", "notes.txt"}) {
    const fs::path path = temp.File("src/" + std::string(name));
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(moment)));
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Zone);
    ::setenv("TZ", c.Zone, 1);
    ::tzset();
    const std::time_t before = std::time(nullptr);
    rig.Burner.ResetLayout(65535, 8191);
    Build();
    for (const char* tree : {"-l", "-l -J"}) {
      const TShellRun listing = Shell(std::string("isoinfo ") + tree + " -i " + Quote(Iso()));
      std::istringstream lines(listing.Output);
      int files = 0;
      for (std::string line; std::getline(lines, line);) {
        for (const char* name : {"PHOTO.JPG;1", "NOTES.TXT;1", "photo.jpg;1", "notes.txt;1"}) {
          if (line.find(name) == std::string::npos) continue;
          ++files;
          EXPECT_NE(line.find(c.Day), std::string::npos) << tree << ": " << line;
        }
      }
      EXPECT_EQ(files, 2) << tree << ": " << listing.Output;
    }
    for (const auto& [reader, command] : Extractors(Iso())) {
      const std::string out = temp.File("dates-" + reader);
      fs::remove_all(out);
      fs::create_directories(out);
      ASSERT_EQ(Shell(command + Quote(out)).Status, 0) << reader;
      for (const char* name : {"Images/photo.jpg", "notes.txt"}) {
        const auto written = fs::last_write_time(out + "/" + name);
        EXPECT_EQ(std::chrono::system_clock::to_time_t(fs::file_time_type::clock::to_sys(written)), moment) << reader << " " << name;
      }
    }
    // The volume's dates: the moment the image was made, local time with its offset.
    const TShellRun info = Shell("xorriso -indev " + Quote(Iso()) + " -pvd_info");
    for (const char* field : {"Creation Time: ", "Modif. Time  : "}) {
      const size_t at = info.Output.find(field);
      ASSERT_NE(at, std::string::npos) << info.Output;
      std::tm made{};
      std::istringstream digits(info.Output.substr(at + std::strlen(field), 14));
      digits >> std::get_time(&made, "%Y%m%d%H%M%S");
      made.tm_isdst = -1;
      const std::time_t shown = std::mktime(&made);
      EXPECT_GE(shown, before - 2) << info.Output;  // dates are kept to 2 seconds
      EXPECT_LE(shown, std::time(nullptr) + 1) << info.Output;
    }
  }
  if (zone)
    ::setenv("TZ", oldZone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}
#endif

// Readers that look folders up in a path table (Windows uses the little-endian one, others
// the big-endian one) find each folder where the directory records, as isoinfo reads them,
// put it: in both trees and both byte orders.
TEST_F(ImageReaders, PathTablesLeadWhereTheRecordsDo)
{
  for (const char* folder : {"Images/2004", "Images/2005", "Thumbs", "Zebra/a/b/c", "b/a"})
    Source(std::string(folder) + "/x.jpg", Content(2500, 3));
  Build();
  const std::string image = ReadAll(Iso());
  const auto bytes = reinterpret_cast<const uint8_t*>(image.data());
  for (const bool joliet : {false, true}) {
    SCOPED_TRACE(joliet ? "Joliet" : "primary");
    // Where isoinfo finds each folder: the extent of its "." record.
    const TShellRun listing = Shell(std::string("isoinfo -l ") + (joliet ? "-J " : "") + "-i " + Quote(Iso()));
    std::map<std::string, uint32_t> records;
    std::istringstream lines(listing.Output);
    std::string folder;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Directory listing of ", 0) == 0) folder = line.substr(21);
      const size_t bracket = line.find('[');
      if (bracket != std::string::npos && line.size() > 3 && line.compare(line.size() - 3, 3, " . ") == 0)
        records[folder] = static_cast<uint32_t>(std::stoul(line.substr(bracket + 1)));
    }
    ASSERT_EQ(records.size(), 11u) << listing.Output;
    const uint8_t* descriptor = bytes + (joliet ? 18 : 16) * 2048;
    for (const bool bigEndian : {false, true}) {
      SCOPED_TRACE(bigEndian ? "type M" : "type L");
      const uint32_t size = LE32(descriptor + 132);
      const uint8_t* p = bytes + size_t(bigEndian ? BE32(descriptor + 148) : LE32(descriptor + 140)) * 2048;
      std::vector<std::string> paths;
      std::map<std::string, uint32_t> table;
      for (const uint8_t* end = p + size; p < end; p += 8 + p[0] + p[0] % 2) {
        const uint32_t extent = bigEndian ? BE32(p + 2) : LE32(p + 2);
        const uint16_t parent = bigEndian ? BE16(p + 6) : LE16(p + 6);
        std::string name;
        for (int i = joliet ? 1 : 0; i < p[0]; i += joliet ? 2 : 1) name += static_cast<char>(p[8 + i]);
        ASSERT_TRUE(paths.empty() || (parent >= 1 && parent <= paths.size()));
        paths.push_back(paths.empty() ? "/" : paths[parent - 1] + name + "/");
        table[paths.back()] = extent;
      }
      EXPECT_EQ(table, records);
    }
  }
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
      {"accented case twins and an emoji",
       {"src/\xC3\x84pfel.jpg", "src/\xC3\xA4pfel.jpg", "src/\xC3\x84pfel/x.jpg", "src/\xC3\xA4pfel/y.jpg",
        "src/\xC3\x96l/\xC3\x89t\xC3\xA9.jpg", "src/\xC3\xB6l/\xC3\xA9t\xC3\xA9.jpg", "src/\xF0\x9F\x98\x80.jpg"},
       {},
       {"src"}},
      {"long names", {"src/" + longName + ".jpg", "src/" + longerName + ".jpg", "src/" + sharedStart + "1.txt", "src/" + sharedStart + "2.txt"}, {}, {"src"}},
      {"dot names", {"src/...", "src/sub/....", "src/...../x.txt"}, {}, {"src"}},
      {"folders merged by case", {"src/Sub/x.jpg", "src/sub/x.jpg", "src/sub/y.jpg", "src/SUB/X.JPG"}, {}, {"src"}},
      {"same names in two folders", {"one/a.jpg", "one/Images/b.jpg", "two/a.jpg", "two/Images/b.jpg", "two/Images/B.jpg"}, {}, {"one", "two"}},
      {"links", {"src/a.jpg", "elsewhere/b.jpg", "elsewhere/deep/c.jpg"}, {{"src/link.jpg", "src/a.jpg"}, {"src/linked", "elsewhere"}}, {"src"}},
  };
  ASSERT_NE(SevenZip(), "") << "7-Zip is missing";
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = temp.File("case" + std::to_string(++number) + "/");
    for (size_t i = 0; i < c.files.size(); ++i) WriteFile(base + c.files[i], Content(1000 + i * 3001, static_cast<unsigned>(number * 10 + i)));
    for (const auto& [link, target] : c.links) fs::create_symlink(base + target, base + link);
    rig.Burner.ResetLayout(65535, 8191);
    std::string log;
    rig.Burner.OnDebugMessage = [&log](TSCSIDevice*, const std::string& line, uint8_t) { log += line + "\n"; };
    std::multiset<std::string> expected;
    for (const std::string& folder : c.folders) {
      AddFolderTree(rig.Burner, base + folder, "\\");
      for (const auto& entry : fs::recursive_directory_iterator(base + folder, fs::directory_options::follow_directory_symlink))
        if (entry.is_regular_file()) expected.insert(Fingerprint(ReadAll(entry.path().string())));
    }
    EXPECT_TRUE(rig.Burner.LeftOut.empty());
    const std::string iso = base + "image.iso";
    ASSERT_EQ(rig.WriteImage(iso), "");
    // A name that lost a character says so where renamed names are told.
    if (std::string(c.what).find("emoji") != std::string::npos) {
      EXPECT_NE(log.find("NAME \"\xF0\x9F\x98\x80.jpg\" RECORDED AS \"_.jpg\""), std::string::npos) << log;
    }

    for (const auto& [reader, command] : Extractors(iso)) {
      const std::string out = base + "out-" + reader;
      fs::create_directories(out);
      const TShellRun run = Shell(command + Quote(out));
      EXPECT_EQ(run.Status, 0) << reader << ": " << run.Output;
      std::multiset<std::string> found;
      for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) found.insert(Fingerprint(ReadAll(entry.path().string())));
      EXPECT_EQ(found, expected) << reader << ": " << run.Output;
    }
    // Both trees, as isoinfo lists them: one line per file or folder, no name twice.
    for (const char* tree : {"-J", ""}) {
      const TShellRun listing = Shell("isoinfo " + std::string(tree) + " -f -i " + Quote(iso));
      EXPECT_EQ(listing.Status, 0) << listing.Output;
      std::istringstream in(listing.Output);
      std::set<std::string> names;
      size_t lines = 0;
      for (std::string line; std::getline(in, line); ++lines) names.insert(line);
      EXPECT_EQ(names.size(), lines) << tree << "\n" << listing.Output;
      EXPECT_GE(lines, expected.size()) << tree << "\n" << listing.Output;
    }
    // Nor twice to Windows, which finds names without regard to case (sed's upper case of
    // the locale; isoinfo prints Joliet names in Latin-1).
    const TShellRun twins = Shell("isoinfo -J -f -i " + Quote(iso) + " | iconv -f ISO-8859-1 -t UTF-8 | sed 's/.*/\\U&/' | sort | uniq -d");
    EXPECT_EQ(twins.Output, "") << Shell("isoinfo -J -f -i " + Quote(iso)).Output;
  }
}

} // namespace

} // namespace pv
