// The names photos get on a disc and in a folder.
#include <cctype>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cdcreate/discnames.h"

namespace pv {
namespace {

TEST(DiscNames, NamesEveryReaderOpens)
{
  const std::string long150 = std::string(146, 'x') + ".jpg";
  const std::pair<std::string, std::string> cases[] = {
      {"beach.jpg", "beach.jpg"},
      {"Café Müller.jpg", "Café Müller.jpg"},
      {"what?.jpg", "what_.jpg"},
      {"a+b=c;d.jpg", "a+b=c_d.jpg"},
      {"star*.jpg", "star_.jpg"},
      {"a<b>c\"d|e:f.jpg", "a_b_c_d_e_f.jpg"},
      {"emoji 🎉.jpg", "emoji _.jpg"},
      {"tab\there.jpg", "tab_here.jpg"},
      {"trailing. ", "trailing__"},
      {long150, std::string(99, 'x') + ".jpg"},
      {std::string(200, 'y'), std::string(103, 'y')},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(DiscSafeName(name), safe) << name;
}

TEST(DiscNames, OneNamePerStoredNameUniqueWhateverTheLetterCase)
{
  TPhotoNames names;
  EXPECT_EQ(names.NameFor("case.jpg"), "case.jpg");
  EXPECT_EQ(names.NameFor("CASE.JPG"), "CASE (2).JPG");
  EXPECT_EQ(names.NameFor("Case.jpg"), "Case (3).jpg");
  EXPECT_EQ(names.NameFor("case.jpg"), "case.jpg");
  // Two names that become the same and one that happens to look like a numbered name.
  EXPECT_EQ(names.NameFor("a?.jpg"), "a_.jpg");
  EXPECT_EQ(names.NameFor("a*.jpg"), "a_ (2).jpg");
  EXPECT_EQ(names.NameFor("a_ (3).jpg"), "a_ (3).jpg");
  EXPECT_EQ(names.NameFor("a:.jpg"), "a_ (4).jpg");
  // Windows-1252 from a collection made there reads as its letters; letter case counts in no script.
  EXPECT_EQ(names.NameFor("Caf\xe9.jpg"), "Café.jpg");
  EXPECT_EQ(names.NameFor("CAFÉ.JPG"), "CAFÉ (2).JPG");
  EXPECT_EQ(names.NameFor("Ωμέγα.jpg"), "Ωμέγα.jpg");
  EXPECT_EQ(names.NameFor("ΩΜΈΓΑ.jpg"), "ΩΜΈΓΑ (2).jpg");
  // A long name keeps its extension when numbered.
  const std::string& first = names.NameFor(std::string(120, 'L') + "1.jpg");
  const std::string& second = names.NameFor(std::string(120, 'L') + "2.jpg");
  EXPECT_EQ(first, std::string(99, 'L') + ".jpg");
  EXPECT_EQ(second, std::string(95, 'L') + " (2).jpg");
}

TEST(DiscNames, FolderKeepsTheNamesItHolds)
{
  // A folder that ignores letter case and refuses "?", as a memory card's does.
  std::set<std::string> held;
  TPhotoNames names([&held](const std::string& name) {
    if (name.find('?') != std::string::npos) return false;
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return held.insert(key).second;
  });
  EXPECT_EQ(names.NameFor("star*.jpg"), "star*.jpg");
  EXPECT_EQ(names.NameFor("emoji 🎉.jpg"), "emoji 🎉.jpg");
  EXPECT_EQ(names.NameFor("what?.jpg"), "what_.jpg");
  EXPECT_EQ(names.NameFor("case.jpg"), "case.jpg");
  EXPECT_EQ(names.NameFor("CASE.JPG"), "CASE (2).JPG");
  EXPECT_EQ(names.NameFor("dot."), "dot_");
  // A folder that takes nothing at all is not asked for ever.
  TPhotoNames none([](const std::string&) { return false; });
  EXPECT_THROW(none.NameFor("a.jpg"), std::runtime_error);
}

} // namespace
} // namespace pv
