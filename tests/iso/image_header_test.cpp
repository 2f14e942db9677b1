/*
 * Checks the ISO 9660 and Joliet header that TIsoImage builds in memory, byte by byte where the
 * standard fixes an offset. A test fills the layout with directories and with files written to a
 * temporary folder, calls BuildHeader, and then reads descriptors, path tables and directory
 * records back from HeaderStream. Extents and collision-free names are read after BuildHeader,
 * because that call settles them. Tests of the adding rules look at the layout tree, the logged
 * messages and LeftOut instead.
 */
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "image_support.h"
#include "iso/isoimage.h"

namespace pv {

using namespace imagetest;

namespace {

// GoogleTest constructs a new fixture for each test, so limits, handlers and layouts set in one
// test do not reach the next.
class ImageHeader : public ::testing::Test {
 protected:
  ImageHeader()
  {
    image.IdVolume = "Pictorvale";
    image.IdApplication = "Pictorvale";
    // The handler stores text and level as a pair, so that a test can compare the last message and
    // its level in one step.
    image.OnLayoutLog = [this](const std::string& text, uint8_t level) { log.push_back({text, level}); };
  }

  // Adds a file of the given size under name to the layout directory dest.
  int Add(const std::string& dest, const std::string& name, size_t size, const std::string& folder = "src")
  {
    // The source folder is part of the path, so two files of the same name can come from different
    // folders and meet in one layout directory.
    const std::string path = temp.Path() + "/" + folder + "/" + name;
    WriteFile(path, Content(size, static_cast<unsigned>(name.size())));
    return image.AddFileToLayout(dest, path);
  }

  // The path must name a directory that is already in the layout, because the result of the lookup
  // is dereferenced directly.
  const TDEntry& Dir(const std::string& path) { return *image.FindLayoutDirectory(path); }

  // The records of a directory's area in one tree.
  std::vector<TRecordView> Area(const std::string& path, bool joliet)
  {
    const TDEntry& dir = Dir(path);
    // The root record starts at byte 156 of the descriptor and its extent 2 bytes later. Extents
    // are absolute while HeaderStream starts at sector 0 of the session, so StartSector is taken
    // off: with a start of 12000, extent 12024 becomes sector 24.
    const int64_t firstDir = LE32(Sector(image, 16) + 156 + 2) - image.StartSector;
    // Sector 18 is the Joliet descriptor only while JolietFileSystem is on. Without it the
    // terminator stands there, so joliet must then be false.
    const int64_t jolietDir = LE32(Sector(image, 18) + 156 + 2) - image.StartSector;
    // ISODirSector and JolietDirSector count from the root directory of their own tree, which is
    // why each is added to a different base.
    const int64_t sector = joliet ? jolietDir + dir.JolietDirSector : firstDir + dir.ISODirSector;
    return Records(Sector(image, sector), joliet ? dir.JolietDirSize : dir.ISODirSize);
  }

  pv::TTempFolder temp;
  TIsoImage image;
  std::vector<std::pair<std::string, uint8_t>> log;
};

TEST_F(ImageHeader, EmptyLayoutHasTheFixedSectorMap)
{
  // BuildHeader takes the first sector of the session. With 0, absolute and header-relative sector
  // numbers are the same, so the numbers below can be compared directly.
  image.BuildHeader(0);
  // 16 empty sectors, 4 for descriptors, 4 for path tables and 2 root directories make 26, so the
  // first file would go to sector 26.
  EXPECT_EQ(image.FirstFileSector, 26);
  EXPECT_EQ(image.EndSector, 26);
  // The post gap brings this image to 300 sectors. The 31-sector image further down also gives
  // 300, so the total is not the end plus a fixed gap.
  EXPECT_EQ(image.TotalSectors(), 300);
  image.WritePostGap = false;
  EXPECT_EQ(image.TotalSectors(), 26);
  ASSERT_EQ(image.HeaderStream.size(), 26u * 2048);

  // The first 16 sectors are the system area, which the standard leaves outside the volume
  // descriptors. The assertion ends the test at the first nonzero byte instead of reporting
  // thousands.
  for (int s = 0; s < 16; ++s)
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(Sector(image, s)[i], 0) << s;
  const uint8_t* pvd = Sector(image, 16);
  // The primary descriptor is written twice, and the copy in sector 17 must match in full.
  EXPECT_EQ(std::memcmp(pvd, Sector(image, 17), 2048), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd), 7), std::string("\1CD001\1", 7));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 40), 32), "Pictorvale                      ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 574), 128), "Pictorvale" + std::string(118, ' '));
  // Reserved bytes stay zero in the primary descriptor: no marker at 72, no escape at 88.
  for (int i = 72; i < 80; ++i) EXPECT_EQ(pvd[i], 0) << i;
  for (int i = 88; i < 120; ++i) EXPECT_EQ(pvd[i], 0) << i;
  // Numbers in a descriptor are stored in both byte orders side by side, so the volume size is
  // read little-endian at 80 and big-endian at 84.
  EXPECT_EQ(LE32(pvd + 80), 26u);
  EXPECT_EQ(BE32(pvd + 84), 26u);
  EXPECT_EQ(LE16(pvd + 128), 2048);
  // The path table holds just the root: 8 fixed bytes, a 1-byte identifier and a pad byte make 10.
  EXPECT_EQ(LE32(pvd + 132), 10u);
  EXPECT_EQ(LE32(pvd + 140), 20u);
  EXPECT_EQ(BE32(pvd + 148), 21u);
  // A root record is 33 fixed bytes plus the 1-byte identifier, 34 in all, and needs no pad
  // because 34 is even.
  EXPECT_EQ(pvd[156], 34);
  EXPECT_EQ(LE32(pvd + 158), 24u);
  EXPECT_EQ(LE32(pvd + 166), 2048u);
  // The flags byte is at offset 25 of a record, so 156 + 25 = 181; the value 2 marks a directory.
  EXPECT_EQ(pvd[181], 0x02);
  // The creation and modification dates are checked against the clock by the readers' tests.
  EXPECT_EQ(std::memcmp(pvd + 813, pvd + 830, 17), 0);
  // An unset date is written as sixteen '0' digits, not as zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 847), 16), "0000000000000000");
  EXPECT_EQ(pvd[881], 1);

  const uint8_t* svd = Sector(image, 18);
  EXPECT_EQ(svd[0], 2);
  // A UCS-2 character takes 2 bytes, so the same 32-byte field holds 16 characters here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(svd + 40), 32), Ucs2("Pictorvale      "));
  // These three bytes are the escape sequence by which a reader recognises a Joliet descriptor;
  // this one announces UCS-2 level 1.
  EXPECT_EQ(svd[88], 0x25);
  EXPECT_EQ(svd[89], 0x2F);
  EXPECT_EQ(svd[90], 0x40);
  // The field has 37 bytes, an odd number: 18 UCS-2 spaces fill 36 and the last byte is zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(svd + 702), 37), Ucs2(std::string(18, ' ')) + '\0');
  EXPECT_EQ(LE32(svd + 140), 22u);
  EXPECT_EQ(BE32(svd + 148), 23u);
  EXPECT_EQ(LE32(svd + 158), 25u);
  for (const int i : {72, 80, 120, 813, 881}) EXPECT_EQ(std::memcmp(svd + i, pvd + i, 8), 0) << i;

  // The literal is split after \xFF because the C of CD001 is also a hexadecimal digit and would
  // be read into the escape.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Sector(image, 19)), 7), std::string("\xFF" "CD001\1", 7));
  // Fields are identifier length, attribute length, extent, parent number, identifier and pad. The
  // root is its own parent, number 1. The M table has the same fields with extent and parent in
  // big-endian order.
  const uint8_t tableL[] = {1, 0, 24, 0, 0, 0, 1, 0, 0, 0};
  const uint8_t tableM[] = {1, 0, 0, 0, 0, 24, 0, 1, 0, 0};
  EXPECT_EQ(std::memcmp(Sector(image, 20), tableL, 10), 0);
  EXPECT_EQ(std::memcmp(Sector(image, 21), tableM, 10), 0);
  const auto root = Records(Sector(image, 24), 2048);
  ASSERT_EQ(root.size(), 2u);
  // The identifiers of "." and ".." are the single bytes 0 and 1. In the root, ".." points back at
  // the root itself.
  EXPECT_EQ(root[0].Id, std::string(1, '\0'));
  EXPECT_EQ(root[1].Id, std::string(1, '\1'));
  EXPECT_EQ(root[1].Extent, 24u);
  EXPECT_EQ(Records(Sector(image, 25), 2048)[0].Extent, 25u);
}

TEST_F(ImageHeader, WithoutJolietThePrimaryTreeMovesUp)
{
  image.JolietFileSystem = false;
  Add("\\", "a.txt", 10);
  image.BuildHeader(0);
  // Dropping Joliet saves 4 sectors: its descriptor, its two path tables and its root directory.
  // The first file moves from 26 to 22.
  EXPECT_EQ(image.FirstFileSector, 22);
  EXPECT_EQ(Sector(image, 18)[0], 0xFF);
  EXPECT_EQ(LE32(Sector(image, 16) + 140), 19u);
  EXPECT_EQ(BE32(Sector(image, 16) + 148), 20u);
  EXPECT_EQ(LE32(Sector(image, 16) + 158), 21u);
  const auto root = Records(Sector(image, 21), 2048);
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[2].Id, "A.TXT;1");
  EXPECT_EQ(root[2].Extent, 22u);
}

TEST_F(ImageHeader, DiscContentRecordsInOrderWithBothIdentifiers)
{
  Add("\\", "autorun.inf", 60);
  Add("\\", "title.txt", 14);
  Add("\\", "Albums.dat", 3000);
  // The directory is made between two files on purpose: records keep the order of creation, so
  // IMAGES must come before NOTES and after ALBUMS.DAT.
  image.ForceLayoutDirectory("\\Images");
  Add("\\", "NOTES", 5);
  Add("\\Images", "img_0001.jpg", 5000, "photos");
  Add("\\Images", "empty.jpg", 0, "photos");
  Add("\\Images", "img_0002.jpg", 4096, "photos");
  image.BuildHeader(0);

  std::vector<std::string> primary, joliet;
  const auto iso = Area("\\", false), jol = Area("\\", true);
  // The first two records are "." and "..", so the names begin at index 2.
  for (size_t i = 2; i < iso.size(); ++i) primary.push_back(iso[i].Id);
  for (size_t i = 2; i < jol.size(); ++i) joliet.push_back(jol[i].Id);
  EXPECT_EQ(primary, (std::vector<std::string>{"AUTORUN.INF;1", "TITLE.TXT;1", "ALBUMS.DAT;1", "IMAGES", "NOTES.;1"}));
  EXPECT_EQ(joliet, (std::vector<std::string>{Ucs2("autorun.inf;1"), Ucs2("title.txt;1"), Ucs2("Albums.dat;1"),
                                              Ucs2("Images"), Ucs2("NOTES.;1")}));
  // A 10-character identifier gets the pad byte: ALBUMS.DAT;1 is 12, IMAGES (6) is even too.
  EXPECT_EQ(iso[4].Length, 33 + 12 + 1);
  // An even identifier gives an odd record, 33 + 6 = 39, so a pad byte brings it to 40.
  EXPECT_EQ(iso[5].Length, 33 + 6 + 1);
  EXPECT_EQ(iso[5].Flags, 0x02);

  // Files follow in creation order of their directory and chain order, each on its own sector.
  const uint32_t first = static_cast<uint32_t>(image.FirstFileSector);
  EXPECT_EQ(iso[2].Extent, first);
  EXPECT_EQ(iso[3].Extent, first + 1);
  EXPECT_EQ(iso[4].Extent, first + 2);
  // Albums.dat has 3000 bytes and fills 2 sectors, first + 2 and first + 3, so NOTES starts at
  // first + 4. The directory in between takes no file sector.
  EXPECT_EQ(iso[6].Extent, first + 4);
  EXPECT_EQ(iso[4].DataLength, 3000u);
  const auto images = Area("\\Images", false);
  ASSERT_EQ(images.size(), 5u);
  EXPECT_EQ(images[2].Extent, first + 5);
  EXPECT_EQ(images[3].Id, "EMPTY.JPG;1");
  // An empty file has no data sector, so both trees record extent 0 and the next file is not moved
  // by it.
  EXPECT_EQ(images[3].Extent, 0u);
  EXPECT_EQ(images[3].DataLength, 0u);
  EXPECT_EQ(Area("\\Images", true)[3].Extent, 0u);
  // 5000 bytes take 3 sectors, 5 to 7, so this file starts at 8. Its 4096 bytes fill exactly 2,
  // which puts the end at first + 10.
  EXPECT_EQ(images[4].Extent, first + 8);
  EXPECT_EQ(image.EndSector, first + 10);
  EXPECT_EQ(images[1].Extent, iso[0].Extent);  // ".." is the root
  EXPECT_EQ(iso[5].Extent, images[0].Extent);

  // In a path table a 6-character identifier takes no pad byte; the table is 10 + 8 + 6 bytes.
  EXPECT_EQ(LE32(Sector(image, 16) + 132), 24u);
  // The first 10 bytes are the root's entry, so IMAGES begins right after it.
  const uint8_t* table = Sector(image, 20) + 10;
  EXPECT_EQ(table[0], 6);
  EXPECT_EQ(LE16(table + 6), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table + 8), 6), "IMAGES");
  EXPECT_EQ(LE32(Sector(image, 18) + 132), 10u + 8 + 12);
}

TEST_F(ImageHeader, RecordsThatWouldCrossASectorStartTheNext)
{
  image.ForceLayoutDirectory("\\Many");
  // A Joliet record here is 33 + 50 + 1 = 84 bytes. After two records of 34, 23 files reach byte
  // 2000, and the next would end at 2084, so it has to start at 2048.
  for (int i = 0; i < 60; ++i) Add("\\Many", "picture_number_" + std::to_string(1000 + i) + ".jpg", 1);
  image.BuildHeader(0);
  const TDEntry& many = Dir("\\Many");
  EXPECT_GT(many.ISODirSize, 2048);
  EXPECT_GT(many.JolietDirSize, many.ISODirSize);
  for (const bool joliet : {false, true}) {
    const auto records = Area("\\Many", joliet);
    ASSERT_EQ(records.size(), 62u);
    // The size in "." covers the whole area, including the unused bytes at the end of a sector.
    EXPECT_EQ(records[0].DataLength, joliet ? many.JolietDirSize : many.ISODirSize);
    // Shows that a record really began on a later sector; without it the check on crossing could
    // pass on an area of one sector.
    bool spilled = false;
    for (const TRecordView& r : records) {
      EXPECT_LE(r.Offset % 2048 + r.Length, 2048u);
      spilled = spilled || (r.Offset % 2048 == 0 && r.Offset > 0);
    }
    EXPECT_TRUE(spilled);
  }
}

TEST_F(ImageHeader, NextWritableAddressMovesEverySectorNumberAndTheVolumeEnd)
{
  Add("\\", "a.txt", 100);
  image.ForceLayoutDirectory("\\Images");
  Add("\\Images", "b.jpg", 3000);
  image.BuildHeader(0);
  // The header is copied before the second BuildHeader, which fills HeaderStream anew; the record
  // lists hold copies already.
  const std::vector<uint8_t> atZero = image.HeaderStream;
  const auto rootZero = Area("\\", false);
  const auto imagesZero = Area("\\Images", true);
  image.BuildHeader(12000);
  ASSERT_EQ(image.HeaderStream.size(), atZero.size());
  EXPECT_EQ(image.TotalSectors(), 300);
  // 24 sectors up to the path tables, 2 directories in each of 2 trees, 1 sector for a.txt and 2
  // for b.jpg make 31. The start does not change that distance.
  EXPECT_EQ(image.EndSector - image.StartSector, 31 - 0);
  const uint8_t* pvd = Sector(image, 16);
  // Records point at absolute sectors: the volume reaches from sector 0 to the session's end.
  EXPECT_EQ(LE32(pvd + 80), LE32(atZero.data() + 16 * 2048 + 80) + 12000);
  EXPECT_EQ(LE32(pvd + 140), 12020u);
  EXPECT_EQ(BE32(pvd + 148), 12021u);
  EXPECT_EQ(LE32(pvd + 158), 12024u);
  EXPECT_EQ(LE32(Sector(image, 20) + 2), 12024u);
  EXPECT_EQ(BE32(Sector(image, 21) + 2), 12024u);
  const auto root = Area("\\", false);
  const auto images = Area("\\Images", true);
  // An empty file would record extent 0, which is no sector number, so the layout has none and
  // each extent can be expected to move by 12000.
  for (size_t i = 0; i < root.size(); ++i) EXPECT_EQ(root[i].Extent, rootZero[i].Extent + 12000) << i;
  for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(images[i].Extent, imagesZero[i].Extent + 12000) << i;
}

TEST_F(ImageHeader, PathTableIsLevelOrderBySiblingNameAndParentNumber)
{
  // "alpha" before "Beta": siblings go by their primary identifiers, not by the letter case
  // of their Joliet names.
  for (const char* path : {"\\Zeta\\Alpha", "\\Beta\\Omega", "\\Beta\\Delta", "\\alpha"}) image.ForceLayoutDirectory(path);
  image.BuildHeader(0);
  std::vector<std::string> order;
  // PathKey is the upper-case path, so the string shows both the place in the table and the number
  // that children refer to.
  for (const TDEntry* dir : image.PathTableOrder()) order.push_back(dir->PathKey + ":" + std::to_string(dir->PathNumber));
  EXPECT_EQ(order, (std::vector<std::string>{"\\:1", "\\ALPHA:2", "\\BETA:3", "\\ZETA:4", "\\BETA\\DELTA:5",
                                              "\\BETA\\OMEGA:6", "\\ZETA\\ALPHA:7"}));
  // The Joliet table has the same order and numbers.
  const uint8_t* table = Sector(image, LE32(Sector(image, 18) + 140));
  std::vector<std::string> jolietOrder;
  for (int i = 0; i < 7; ++i) {
    // Delta and Omega carry 3, the number of Beta, and the inner Alpha carries 4, that of Zeta. A
    // parent has to be numbered before its children are written.
    jolietOrder.push_back(std::string(reinterpret_cast<const char*>(table + 8), table[0]) + ":" + std::to_string(LE16(table + 6)));
    // Entries are padded to even length: the 1-byte root identifier needs the extra byte, the
    // UCS-2 names do not.
    table += 8 + table[0] + table[0] % 2;
  }
  EXPECT_EQ(jolietOrder, (std::vector<std::string>{std::string(1, '\0') + ":1", Ucs2("alpha") + ":1", Ucs2("Beta") + ":1",
                                                   Ucs2("Zeta") + ":1", Ucs2("Delta") + ":3", Ucs2("Omega") + ":3",
                                                   Ucs2("Alpha") + ":4"}));
}

TEST_F(ImageHeader, AddingFollowsTheDestinationAndNameRules)
{
  // The result tells the cases apart: 0 for a missing destination, 255 for a source that is no
  // readable file, 1 when the call went through.
  EXPECT_EQ(Add("\\Missing", "a.txt", 1), 0);
  EXPECT_EQ(log.back(), (std::pair<std::string, uint8_t>{"INVALID DESTINATION PATH", 4}));
  EXPECT_EQ(image.AddFileToLayout("\\", temp.File("none.txt")), 255);
  EXPECT_EQ(image.AddFileToLayout("\\", temp.Path()), 255);
  ASSERT_EQ(image.LeftOut.size(), 2u);
  EXPECT_EQ(image.LeftOut[0].Path + " " + image.LeftOut[0].Reason, temp.File("none.txt") + " NO SUCH FILE");
  EXPECT_EQ(image.LeftOut[1].Path + " " + image.LeftOut[1].Reason, temp.Path() + " NOT A FILE");
  image.LeftOut.clear();
  // A second file of a name is kept (the image gets an alias for it); the same file again is not.
  EXPECT_EQ(Add("\\", "Photo.JPG", 10, "one"), 1);
  EXPECT_EQ(Add("\\", "photo.jpg", 20, "two"), 1);
  // The source path decides: the same path again returns 1 but adds no entry, while the equal name
  // from another folder was kept.
  EXPECT_EQ(image.AddFileToLayout("\\", temp.Path() + "/two/photo.jpg"), 1);
  ASSERT_EQ(image.Root().Entries.size(), 2u);
  EXPECT_EQ(image.Root().Entries[0]->ISOLength, 10);
  EXPECT_EQ(image.Root().Entries[1]->ISOLength, 20);

  // With ReplaceFile on, the new file takes over the first entry whose name matches without regard
  // to case, in its old place. The other entry stays and BuildHeader gives it a distinct name.
  image.ReplaceFile = true;
  EXPECT_EQ(Add("\\", "PHOTO.jpg", 30, "three"), 1);
  ASSERT_EQ(image.Root().Entries.size(), 2u);
  EXPECT_EQ(image.Root().Entries[0]->LongName, "PHOTO.jpg");
  EXPECT_EQ(image.Root().Entries[0]->ISOLength, 30);
  image.BuildHeader(0);
  EXPECT_EQ(image.Root().Entries[1]->LongName, "photo (2).jpg");

  // A layout path must start with a backslash. Letter case and a trailing backslash make no
  // difference.
  EXPECT_EQ(image.FindLayoutDirectory("Images"), nullptr);
  TDEntry* images = image.ForceLayoutDirectory("\\Images");
  EXPECT_EQ(image.FindLayoutDirectory("\\IMAGES\\"), images);
  EXPECT_EQ(image.ForceLayoutDirectory("\\images"), images);
  image.ForceLayoutDirectory("\\Images\\Holiday pictures of 2004");
  EXPECT_EQ(image.FindLayoutDirectory("\\images\\holiday pictures of 2004")->ShortName, "HOLIDAY_PICTU");

  std::string offered;
  image.OnAddFile = [&](const std::string& path, std::string& longName, std::string& shortName, TIsoDateTime&, uint32_t,
                        int64_t size, bool& skip) {
    // The text is built before skip is changed, so it records the values as they were offered to
    // the handler.
    offered = path + "|" + longName + "|" + shortName + "|" + std::to_string(size) + "|" + (skip ? "skip" : "keep");
    skip = skip || longName == "skip.txt";
  };
  EXPECT_EQ(Add("\\Images", "Long picture name.jpeg", 7), 1);
  EXPECT_EQ(offered, temp.Path() + "/src/Long picture name.jpeg|Long picture name.jpeg|LONGPI~1.JPE|7|keep");
  // A file skipped by the handler also returns 1; only the entry count below shows that it was not
  // added.
  EXPECT_EQ(Add("\\Images", "skip.txt", 7), 1);
  // A name of 128 characters or more is kept too: the image shortens it like any long name.
  EXPECT_EQ(Add("\\Images", std::string(128, 'n') + ".txt", 7), 1);
  EXPECT_NE(offered.find("|keep"), std::string::npos);
  ASSERT_EQ(images->Entries.size(), 3u);
  EXPECT_EQ(images->Entries[2]->LongName, std::string(128, 'n') + ".txt");
  EXPECT_TRUE(image.LeftOut.empty());
}

TEST_F(ImageHeader, LimitsRefuseTheExtraDirectoryOrEntry)
{
  // The limits are 3 entries and 2 directories. The root counts as a directory, so \A is the last
  // that fits, and \A also uses one of the root's 3 entries, leaving room for two files.
  image.ResetLayout(3, 2);
  EXPECT_NE(image.ForceLayoutDirectory("\\A"), nullptr);
  EXPECT_EQ(image.ForceLayoutDirectory("\\B"), nullptr);
  EXPECT_EQ(log.back(), (std::pair<std::string, uint8_t>{"MAXIMUM DIRECTORIES CAN BE 2", 3}));
  Add("\\", "1.txt", 1);
  Add("\\", "2.txt", 1);
  Add("\\", "3.txt", 1);
  EXPECT_EQ(log.back(), (std::pair<std::string, uint8_t>{"MAXIMUM FILES CAN BE 3", 3}));
  EXPECT_EQ(image.Root().Entries.size(), 3u);
  // What did not fit is kept in LeftOut, so that no image is written without it.
  ASSERT_EQ(image.LeftOut.size(), 2u);
  EXPECT_EQ(image.LeftOut[0].Path + " " + image.LeftOut[0].Reason, "\\B MAXIMUM DIRECTORIES CAN BE 2");
  EXPECT_EQ(image.LeftOut[1].Path + " " + image.LeftOut[1].Reason, temp.File("src/3.txt") + " MAXIMUM FILES CAN BE 3");
}

TEST_F(ImageHeader, CollidingIdentifiersBecomeDistinctAndAreLogged)
{
#ifdef _WIN32
  GTEST_SKIP() << "needs a file named \"...\", which Windows cannot hold";
#endif
  image.ForceLayoutDirectory("\\Summer holiday 2004 Italy");
  image.ForceLayoutDirectory("\\Summer holiday 2004 Spain");
  Add("\\", "Holiday picture 1.jpg", 1, "one");
  Add("\\", "Holiday picture 2.jpg", 1, "two");
  // These characters lie outside the 16-bit range of UCS-2, so both names become "_.jpg" and
  // collide.
  Add("\\", "\xF0\x9F\x98\x80.jpg", 1);
  Add("\\", "\xF0\x9F\x98\x81.jpg", 1);
  // A semicolon separates the version number in a record, so it becomes "_" and collides with the
  // real "what_.txt". In the Joliet tree the first comer keeps the plain name, in the primary tree
  // the second one does.
  Add("\\", "what;.txt", 1);
  Add("\\", "what_.txt", 1);
  Add("\\", "plain.txt", 1);
  Add("\\", "...", 1);
  // Messages from adding are dropped, so the count of 7 below covers what BuildHeader reported.
  log.clear();
  image.BuildHeader(0);

  std::vector<std::string> primary, joliet;
  for (const TFEntry* e : image.Root().Entries) primary.push_back(e->ShortName), joliet.push_back(e->LongName);
  // A name of dots only reads as a path step to some readers: it gets "_" in both trees.
  EXPECT_EQ(primary, (std::vector<std::string>{"SUMMER_HOLIDA", "SUMMER_HOLI~1", "HOLIDA~1.JPG", "HOLIDA~2.JPG", "_~1.JPG",
                                               "_~2.JPG", "WHAT_~1.TXT", "WHAT_.TXT", "PLAIN.TXT", "_~1."}));
  EXPECT_EQ(joliet, (std::vector<std::string>{"Summer holiday 2004 Italy", "Summer holiday 2004 Spain", "Holiday picture 1.jpg",
                                              "Holiday picture 2.jpg", "_.jpg", "_ (2).jpg", "what_.txt", "what_ (2).txt",
                                              "plain.txt", "___"}));
  EXPECT_EQ(log.size(), 7u);
  EXPECT_EQ(log.back().first, "NAME \"...\" RECORDED AS \"___\" AND \"_~1.\" IN \\");
  EXPECT_EQ(image.FindLayoutDirectory("\\Summer holiday 2004 Spain")->ShortName, "SUMMER_HOLI~1");
}

TEST_F(ImageHeader, JolietKeepsWholeNamesUpTo103Characters)
{
  // The names have 80 and 103 characters. With ";1" the longer one takes 33 + 210 + 1 = 244 bytes,
  // which still fits the one-byte record length.
  const std::string medium = std::string(76, 'm') + ".jpg", longest = std::string(99, 'n') + ".jpg";
  Add("\\", medium, 1);
  Add("\\", longest, 1);
  Add("\\", "x" + longest, 1);
  image.BuildHeader(0);
  std::vector<std::string> joliet;
  for (const TRecordView& r : Area("\\", true)) joliet.push_back(r.Id);
  ASSERT_EQ(joliet.size(), 5u);
  EXPECT_EQ(joliet[2], Ucs2(medium + ";1"));
  EXPECT_EQ(joliet[3], Ucs2(longest + ";1"));
  EXPECT_EQ(joliet[4].size(), 2 * (103 + 2));  // one more character is cut, keeping the extension
  EXPECT_EQ(joliet[4].substr(joliet[4].size() - 12), Ucs2(".jpg;1"));
}

TEST_F(ImageHeader, NamesThatNoRecordHoldsAreShortenedAndStayDistinct)
{
  // A handler may hand over any names; every record must still fit its length byte.
  const std::string longExtension = "x." + std::string(60, 'E');
  // Both files get the same names: 182 characters for Joliet, which would need 368 identifier
  // bytes, and 62 for the primary tree. BuildHeader has to shorten them and then tell them apart.
  image.OnAddFile = [&](const std::string&, std::string& longName, std::string& shortName, TIsoDateTime&, uint32_t, int64_t,
                        bool& skip) {
    longName = std::string(120, 'n') + longExtension;
    shortName = longExtension;
    skip = false;
  };
  Add("\\", "1.txt", 1);
  Add("\\", "2.txt", 1);
  image.BuildHeader(0);
  const auto& entries = image.Root().Entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0]->ShortName, entries[1]->ShortName);
  EXPECT_NE(entries[0]->LongName, entries[1]->LongName);
  // A length that overflowed its byte would no longer equal 33 plus identifier plus pad, so the
  // comparison catches a name left too long.
  for (const bool joliet : {false, true})
    for (const TRecordView& r : Area("\\", joliet)) EXPECT_EQ(r.Length, 33 + r.Id.size() + (r.Id.size() % 2 == 0));
}

} // namespace

} // namespace pv
