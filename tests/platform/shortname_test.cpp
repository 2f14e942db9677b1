/*
 * Checks the 8.3 names given to files whose own names do not fit that form. IsShortName decides
 * what fits, MakeShortNames gives aliases to the rest of a list, and ListShortNames does so for a
 * folder on disk. The results map full name to alias, and a name that already fits has no entry.
 */
#include "platform/shortname.h"

#include <set>

#include <gtest/gtest.h>

#include "../temp_folder.h"

namespace pv {
namespace {

TEST(IsShortName, AcceptsOnlyNamesThatFitEightDotThree)
{
  struct Case {
    const char* name;
    bool shortName;
  };
  // The base holds up to 8 characters and the extension up to 3: ABCDEFGHI has 9 and JPEG has 4.
  // Lower case passes; a blank, a '+', a second dot or a non-ASCII byte does not.
  const Case cases[] = {
      {"AUTORUN.INF", true}, {"autorun.inf", true}, {"NOTES", true},       {"A", true},
      {"ABCDEFGH.JPG", true}, {"ABCDEFGHI.JPG", false}, {"A.JPEG", false}, {"A.B.C", false},
      {"A B.TXT", false},    {".profile", false},    {"NOTES.", false},    {"A+B.TXT", false},
      {"\xC3\xA9t\xC3\xA9.jpg", false},              {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShortName(c.name), c.shortName) << c.name;
}

TEST(MakeShortNames, FollowsTheWindowsPattern)
{
  const auto aliases = MakeShortNames({"Albumscope.exe", "title.txt", "Holiday photos.jpeg", ".hidden.txt",
                                       "a+b,c.d.e.TEXT", "\xC3\xA9t\xC3\xA9 2004.jpg", "..."});
  // In "a+b,c.d.e.TEXT" the last dot starts the extension, cut to TEX; the other dots go and '+'
  // and ',' become '_', so A_B_CDE is cut to A_B_CD. title.txt fits and is absent.
  const std::map<std::string, std::string> expected = {
      {"Albumscope.exe", "ALBUMS~1.EXE"}, {"Holiday photos.jpeg", "HOLIDA~1.JPE"}, {".hidden.txt", "HIDDEN~1.TXT"},
      {"a+b,c.d.e.TEXT", "A_B_CD~1.TEX"}, {"\xC3\xA9t\xC3\xA9 2004.jpg", "_T_200~1.JPG"}, {"...", "_~1"},
  };
  EXPECT_EQ(aliases, expected);
}

TEST(MakeShortNames, NumbersPerFolderInAStableOrderAndAvoidsExistingNames)
{
  std::vector<std::string> names = {"Photograph 3.jpg", "Photograph 1.jpg", "PHOTOG~2.JPG", "Photograph 2.jpg"};
  // Numbers follow the sorted names, not the order of the list. PHOTOG~2.JPG is taken by a real
  // file, so "Photograph 2.jpg" gets 3; the reversed list must give the same map.
  const auto aliases = MakeShortNames(names);
  EXPECT_EQ(aliases.at("Photograph 1.jpg"), "PHOTOG~1.JPG");
  EXPECT_EQ(aliases.at("Photograph 2.jpg"), "PHOTOG~3.JPG");
  EXPECT_EQ(aliases.at("Photograph 3.jpg"), "PHOTOG~4.JPG");
  std::reverse(names.begin(), names.end());
  EXPECT_EQ(MakeShortNames(names), aliases);
}

TEST(MakeShortNames, StaysUniqueAndEightDotThreeBeyondNineAliases)
{
  std::vector<std::string> names;
  for (int i = 0; i < 120; ++i) names.push_back("Long file name " + std::to_string(i) + ".jpg");
  const auto aliases = MakeShortNames(names);
  std::set<std::string> seen;
  for (const auto& [name, alias] : aliases) {
    EXPECT_TRUE(IsShortName(alias)) << alias;
    EXPECT_TRUE(seen.insert(alias).second) << alias;
  }
  EXPECT_EQ(seen.size(), names.size());
  // The base shrinks as the number grows, keeping 8 characters: LONGF~10 has 5+1+2 and LONG~100
  // has 4+1+3.
  EXPECT_TRUE(seen.count("LONGF~10.JPG"));
  EXPECT_TRUE(seen.count("LONG~100.JPG"));
}

TEST(ListShortNames, ReadsTheFolderOnce)
{
  TTempFolder folder;
  folder.Write("Picture one.jpg", "x");
  folder.Write("PIC1.JPG", "x");
  const auto aliases = ListShortNames(folder.Path());
  EXPECT_EQ(aliases, (std::map<std::string, std::string>{{"Picture one.jpg", "PICTUR~1.JPG"}}));
  EXPECT_TRUE(ListShortNames(folder.File("missing")).empty());
}

} // namespace
} // namespace pv
