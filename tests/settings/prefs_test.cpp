/*
 * Checks the stored preferences by saving them from one object and loading them into another, and
 * by reading or writing the text of the configuration file directly. The fixture points
 * XDG_CONFIG_HOME at a fresh temporary folder, so every test starts without stored values. A
 * TPrefs takes its values from the store when it is constructed, while the Read and Write
 * functions handle single values without one. The tests of FillDefaultPrefs pass in drive lines
 * and callbacks, so no drive or scanner is needed.
 */
#include "settings/prefs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include "../temp_folder.h"

namespace pv {
namespace {

// Every test gets its own empty configuration folder.
class PrefsTest : public testing::Test {
protected:
  // FConfig is a member and so already exists when this body runs, and the test's own body comes
  // later still: the variable is in place before any preference is read.
  PrefsTest() { ::setenv("XDG_CONFIG_HOME", FConfig.Path().c_str(), 1); }

  // Has to match the folder and file name the settings code uses, or ConfigText would read nothing
  // and WriteConfig would go unnoticed.
  std::string ConfigFile() const { return FConfig.Path() + "/Pictorvale/Pictorvale.conf"; }
  std::string ConfigText() const
  {
    std::ifstream in(ConfigFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteConfig(const std::string& text) const
  {
    // An output stream creates a file but not its folder, which is missing until something has
    // been saved.
    std::filesystem::create_directories(FConfig.Path() + "/Pictorvale");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // next TPrefs reads it. Opening it also empties the file of an earlier call.
    std::ofstream(ConfigFile()) << text;
  }

  TTempFolder FConfig;
};

TEST_F(PrefsTest, FirstRunGivesTheDefaults)
{
  const TPrefs prefs;
  EXPECT_EQ(prefs.Quality, 100);
  EXPECT_EQ(prefs.AlbumWidth, 185);
  EXPECT_EQ(prefs.ImgState, ifFitWindow);
  EXPECT_EQ(prefs.FileNum, 0);
  EXPECT_EQ(prefs.CDRDrive, "");
  for (const TToolbarState* state : {&prefs.FileToolsState, &prefs.SizeToolsState, &prefs.ModToolsState}) {
    EXPECT_TRUE(state->Visible);
    // The default is -1 because 0 is a position of its own, which the saving test below stores and
    // reads back.
    EXPECT_EQ(state->Left, -1);
    EXPECT_EQ(state->Top, -1);
  }
}

// A record with every stored value away from its default.
TPrefs FilledPrefs()
{
  // A value that Save or the loading misses would come back as its default, such as 100 for
  // Quality instead of 70. The toolbar states are left at their defaults for the tests to set.
  TPrefs prefs;
  prefs.CDRDrive = "E:";
  prefs.ScanSource = "test:0";
  prefs.BaseDir = "/photos/";
  prefs.Quality = 70;
  prefs.FileNum = 12;
  prefs.LastScan = "20261215";
  prefs.AlbumWidth = 240;
  prefs.ImgState = ifFitHeight;
  return prefs;
}

TEST_F(PrefsTest, SaveWritesDecimalTextThatLoadsBack)
{
  TPrefs prefs = FilledPrefs();
  // The members are Visible, Left and Top. Only this toolbar is changed, so the check that
  // FileToolsState is still visible shows that the toolbars are stored apart.
  prefs.SizeToolsState = {false, 0, 30};
  prefs.Save();

  const TPrefs loaded;
  EXPECT_EQ(loaded.CDRDrive, "E:");
  EXPECT_EQ(loaded.ScanSource, "test:0");
  EXPECT_EQ(loaded.BaseDir, "/photos/");
  EXPECT_EQ(loaded.Quality, 70);
  EXPECT_EQ(loaded.FileNum, 12);
  EXPECT_EQ(loaded.LastScan, "20261215");
  EXPECT_EQ(loaded.AlbumWidth, 240);
  EXPECT_EQ(loaded.ImgState, ifFitHeight);
  EXPECT_FALSE(loaded.SizeToolsState.Visible);
  EXPECT_EQ(loaded.SizeToolsState.Left, 0);
  EXPECT_EQ(loaded.SizeToolsState.Top, 30);
  EXPECT_TRUE(loaded.FileToolsState.Visible);

  const std::string text = ConfigText();
  for (const char* line : {"Quality=70", "Filenum=12", "AlbumWidth=240", "Visible=0", "Left=0", "Top=30"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Nothing here sets a write speed. The newline in the searched text proves that the key is
  // written with nothing after it.
  EXPECT_NE(text.find("WriteSpeed=\n"), std::string::npos);
}

TEST_F(PrefsTest, EveryValueIsStoredUnderItsFullKey)
{
  // Other versions of the program read these keys: a misnamed one loads back here but is lost
  // to them, so the names are checked against a list written by hand.
  TPrefs prefs = FilledPrefs();
  prefs.FileToolsState = {true, -1, -1};
  prefs.SizeToolsState = {false, 0, 30};
  prefs.ModToolsState = {true, 5, 60};
  prefs.Save();
  WriteWindowPlacement("MainWindow", {10, 20, 800, 600, 2});

  // Reads the file through Qt's own INI parser, past the preference code. Sections and backslashes
  // turn into slashes: MainWindow\AlbumWidth under [Window] is listed as
  // Window/MainWindow/AlbumWidth.
  QSettings stored(QString::fromStdString(ConfigFile()), QSettings::IniFormat);
  QStringList keys = stored.allKeys();
  // Sorted so that the comparison does not depend on the order in which the keys are listed.
  keys.sort();
  std::string listed;
  for (const QString& key : keys) listed += (key + "=" + stored.value(key).toString() + "\n").toStdString();
  std::ifstream golden(PV_TEST_DATA "/settings/saved_keys.txt");
  std::stringstream expected;
  expected << golden.rdbuf();
  // A list that cannot be opened reads as empty. Stopping here tells that case from a real
  // difference in the keys.
  ASSERT_FALSE(expected.str().empty());
  EXPECT_EQ(listed, expected.str());
}

TEST_F(PrefsTest, ViewerFitIsTheWholePhotoUntilChosen)
{
  EXPECT_EQ(ReadViewerFit(), ifFitWindow);
  WriteViewerFit(ifFitWidth);
  EXPECT_EQ(ReadViewerFit(), ifFitWidth);
  EXPECT_EQ(TPrefs().ImgState, ifFitWindow);  // the organizer's own choice is apart
}

TEST_F(PrefsTest, BadValuesFallBackToDefaults)
{
  // Each value falls back by itself: "abc", an empty text, "12x" and a Visible of 2 give defaults,
  // while the good Visible=0 of ModTools is kept beside its bad Left.
  WriteConfig("[Prefs]\nQuality=abc\nFilenum=\n[Window]\nMainWindow\\AlbumWidth=12x\nMainWindow\\ImgState=260\n"
              "MainWindow\\Toolbars\\FileTools\\Visible=2\nMainWindow\\Toolbars\\ModTools\\Visible=0\n"
              "MainWindow\\Toolbars\\ModTools\\Left=no\n");
  const TPrefs prefs;
  EXPECT_EQ(prefs.Quality, 100);
  EXPECT_EQ(prefs.FileNum, 0);
  EXPECT_EQ(prefs.AlbumWidth, 185);
  EXPECT_EQ(prefs.ImgState, 4);  // low byte of 260: ticks no fit action
  EXPECT_TRUE(prefs.FileToolsState.Visible);
  EXPECT_FALSE(prefs.ModToolsState.Visible);
  EXPECT_EQ(prefs.ModToolsState.Left, -1);
}

TEST_F(PrefsTest, EveryTextReadsBackExactly)
{
  // These are texts the INI form could change: an unquoted comma makes a list in QSettings, a
  // leading '@' marks a typed value, ';' starts a comment, and the byte 0xE9 alone is not valid
  // UTF-8.
  const std::string texts[] = {"/photos/a,b/", "/photos/c, d", "a ,  b , c", "1,2,3", "  spaces around  ",
                               "x;y=z", "\"quoted\"", "@Variant(x)", "C:\\Photos\\", "Fotos \xC3\xBC",
                               "tab\there", "line\nbreak", "caf\xE9 in Latin-1", ""};
  for (const std::string& text : texts) {
    TPrefs prefs;
    prefs.BaseDir = text;
    prefs.ScanSource = text;
    prefs.CDRDrive = text;
    prefs.Save();
    const TPrefs loaded;
    EXPECT_EQ(loaded.BaseDir, text);
    EXPECT_EQ(loaded.ScanSource, text);
    EXPECT_EQ(loaded.CDRDrive, text);
  }
  // A comma left unquoted in the file (written by hand) is part of the value too, with the
  // blanks around it.
  const std::pair<std::string, std::string> handWritten[] = {
      {"/photos/a,b", "/photos/a,b"},
      {"/photos/c, d", "/photos/c, d"},
      {"  /photos/e ,  f  ", "/photos/e ,  f"},
  };
  for (const auto& [line, text] : handWritten) {
    // The blank lines make each file a different size, so that the store notices the change: 11
    // characters of value and 11 newlines, then 12 and 12, then 18 and 14. Blanks at the ends of
    // the line are dropped, those inside are kept.
    WriteConfig("[Prefs]\nBaseDir=" + line + "\n" + std::string(text.size(), '\n'));
    EXPECT_EQ(TPrefs().BaseDir, text) << line;
  }
}

// What another reader of the file finds: the text in the INI form's quotes, on one line.
TEST_F(PrefsTest, APathWithACommaStandsInTheFileAsOneQuotedText)
{
  TPrefs prefs;
  prefs.BaseDir = "/photos/c, d";
  prefs.Save();
  // The newline before BaseDir pins the key to the start of a line, and the one after the closing
  // quote shows that the value ends there.
  EXPECT_NE(ConfigText().find("\nBaseDir=\"/photos/c, d\"\n"), std::string::npos) << ConfigText();
}

TEST_F(PrefsTest, NumbersAreReadOnlyInTheFormTheyAreWritten)
{
  // An expected 100 is the default, which means the stored text was refused. Signs other than '-',
  // blanks kept by quotes and trailing letters are refused, and so is 99999999999, which is beyond
  // the 2147483647 an int32_t can hold.
  const std::pair<std::string, int32_t> cases[] = {
      {"70", 70}, {"-3", -3}, {"+5", 100}, {"\" 5\"", 100}, {"\"5 \"", 100}, {"5x", 100}, {"99999999999", 100},
  };
  // Each file a different size: the store rereads a file only when its size or time changes.
  std::string padding;
  for (const auto& [stored, quality] : cases) {
    padding += '\n';
    WriteConfig("[Prefs]\nQuality=" + stored + "\n" + padding);
    EXPECT_EQ(TPrefs().Quality, quality) << stored;
  }
}

TEST_F(PrefsTest, SingleValueAccessorsGoStraightToTheStore)
{
  EXPECT_EQ(ReadFileNum(), 0);
  EXPECT_EQ(ReadLastScan(), "");
  WriteFileNum(41);
  WriteLastScan("20261215");
  EXPECT_EQ(ReadFileNum(), 41);
  EXPECT_EQ(ReadLastScan(), "20261215");
  // A TPrefs made afterwards sees both values, so the single accessors and the whole record share
  // the same keys.
  const TPrefs prefs;
  EXPECT_EQ(prefs.FileNum, 41);
  EXPECT_EQ(prefs.LastScan, "20261215");
}

TEST_F(PrefsTest, WindowPlacementIsStoredPerWindow)
{
  TWindowPlacement placement;
  EXPECT_FALSE(ReadWindowPlacement("MainWindow", placement));
  WriteWindowPlacement("CDWindow", {10, 20, 640, 480, 2});
  // Still false with a placement stored for CDWindow, so one window never opens at another's
  // place.
  EXPECT_FALSE(ReadWindowPlacement("MainWindow", placement));
  ASSERT_TRUE(ReadWindowPlacement("CDWindow", placement));
  EXPECT_EQ(placement.Left, 10);
  EXPECT_EQ(placement.Top, 20);
  EXPECT_EQ(placement.Width, 640);
  EXPECT_EQ(placement.Height, 480);
  EXPECT_EQ(placement.State, 2);
}

TEST_F(PrefsTest, FillDefaultPrefsTakesTheFirstCdrWriterAndScanner)
{
  std::vector<int> probed;
  // The members are the base folder, the drive lines, a probe that gets the index of a line and
  // tells whether that drive can write, and the list of scanners.
  const TDefaultsContext context{
      "/home/u/Pictures/Pictorvale/",
      {"0:0:0,D: READER CD-ROM 1.0", "1:0:0,E: MAKER CDRW 2.0", "1:1:0,F: MAKER CDRW 2.0"},
      [&](int i) { probed.push_back(i); return i >= 1; },
      [] { return std::vector<std::string>{"test:0", "test:1"}; }};
  FillDefaultPrefs(context);
  EXPECT_EQ(probed, (std::vector<int>{0, 1}));
  const TPrefs prefs;
  EXPECT_EQ(prefs.BaseDir, "/home/u/Pictures/Pictorvale/");
  EXPECT_EQ(prefs.CDRDrive, "E:");
  EXPECT_EQ(prefs.ScanSource, "test:0");

  // A second run with every value present probes nothing and changes nothing.
  probed.clear();
  const std::string before = ConfigText();
  FillDefaultPrefs(context);
  EXPECT_TRUE(probed.empty());
  EXPECT_EQ(ConfigText(), before);
}

TEST_F(PrefsTest, FillDefaultPrefsWithoutWriterOrScannerLeavesThemEmpty)
{
  FillDefaultPrefs({"/base/", {"0:0:0,D: READER CD-ROM 1.0"}, [](int) { return false; },
                    [] { return std::vector<std::string>{}; }});
  // The base folder stored by the first call wins over "/other/", and empty callbacks must be
  // accepted when there are no drives.
  FillDefaultPrefs({"/other/", {}, nullptr, nullptr});
  const TPrefs prefs;
  EXPECT_EQ(prefs.BaseDir, "/base/");
  EXPECT_EQ(prefs.CDRDrive, "");
  EXPECT_EQ(prefs.ScanSource, "");
}

TEST(DriveTextOf, TakesCharactersSevenAndEight)
{
  // Counted from 1, "1:0:0," fills the first six characters, so the drive's letter and colon are
  // the seventh and eighth. A text that ends before them gives an empty string.
  EXPECT_EQ(DriveTextOf("1:0:0,E: MAKER CDRW 2.0"), "E:");
  EXPECT_EQ(DriveTextOf("1:0:0,"), "");
}

} // namespace
} // namespace pv
