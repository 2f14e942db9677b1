// "pvdisc disc": the organizer's disc from a collection whose files the test writes byte by
// byte, read back by independent ISO readers.
#include <cstdint>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "model/albumlist.h"
#include "platform/utf8.h"
#include "pvdisc_fixture.h"
#include "viewer/albumindex.h"
#include "viewer/disc.h"
#include "webviewer/albumscript.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

// Lowest byte first: 0x01020304 becomes 04 03 02 01. The braces build the string from four
// separate characters, so zero bytes stay in it.
std::string I32(uint32_t v)
{
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// The low half comes first, which makes the eight bytes run lowest first as well.
std::string I64(uint64_t v) { return I32(static_cast<uint32_t>(v)) + I32(static_cast<uint32_t>(v >> 32)); }
// The length counts bytes, not letters, and no terminator follows: "ab" becomes 02 00 00 00 61 62.
std::string Str(const std::string& s) { return I32(static_cast<uint32_t>(s.size())) + s; }

// One photo of a test collection. Name serves for both files, the image and the thumbnail, which
// lie in different folders. The contents are plain bytes and need not be real pictures.
struct TPhotoFile {
  std::string Name;
  std::string Image;
  std::string Thumb;
};

// One photo record, with reserved fields and notes that must reach the disc as they are.
std::string PhotoRecord(const TPhotoFile& photo, const std::string& caption, const std::string& notes)
{
  // The byte string is given its length outright, so it is taken as exactly 8 raw bytes. The two
  // sizes are those of the photo's files, and the notes carry an eight-byte length where the other
  // texts have four.
  return Str(photo.Name) + Str(caption) + Str("kept") + std::string("\x01\x02\x03\x04\x05\x06\x07\xff", 8) +
         I32(static_cast<uint32_t>(photo.Image.size())) + I32(static_cast<uint32_t>(photo.Thumb.size())) +
         I64(notes.size()) + notes;
}

// One album record: fileName is the name the record holds, whatever the file is called.
std::string AlbumRecord(const std::string& title, const std::string& fileName, int32_t position,
                        const std::vector<std::string>& photos)
{
  // The photos arrive as finished records and are appended after their count, with no length of
  // their own between them. The position is written as its 32-bit pattern.
  std::string record = Str(title) + Str("reserved") + Str(fileName) + I32(0xfffffffe) + I32(static_cast<uint32_t>(position)) +
                       Str("Untitled") + I32(static_cast<uint32_t>(photos.size()));
  for (const std::string& photo : photos) record += photo;
  return record;
}

std::string AlbumList(const std::vector<std::string>& records)
{
  // A four-byte count, then each record behind an eight-byte length. One record of 10 bytes gives
  // 4 + 8 + 10 = 22 bytes. The order of the records is the order of the albums on the disc.
  std::string bytes = I32(static_cast<uint32_t>(records.size()));
  for (const std::string& record : records) bytes += I64(record.size()) + record;
  return bytes;
}

// Makes text one word for the shell, blanks and dollar signs included. The text itself must not
// contain a single quote, which would end the word early.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Short enough to print when a tree differs.
std::string Digest(const std::string& bytes)
{
  // The hash is only good for comparing within one run of the test program, since std::hash
  // promises no fixed values between runs.
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
}

// The JSON strings that follow "key": in text, decoded, in order.
std::vector<std::string> JsonStrings(const std::string& text, const std::string& key)
{
  std::vector<std::string> strings;
  const std::string start = "\"" + key + "\":\"";
  // After each string the search goes on from its closing quote, so text inside a value is not
  // taken for another key.
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at)) {
    at += start.size();
    std::string value;
    // Holds the first half of a surrogate pair until its second half arrives.
    char32_t high = 0;
    for (; at < text.size() && text[at] != '"'; ++at) {
      if (text[at] != '\\') {
        value += text[at];
        continue;
      }
      ++at;
      if (text[at] != 'u') {
        value += text[at];
        continue;
      }
      const auto unit = static_cast<char32_t>(std::stoul(text.substr(at + 1, 4), nullptr, 16));
      // Moves to the last of the four digits, and the loop's own step then goes past it.
      at += 4;
      if (unit >= 0xD800 && unit < 0xDC00) {
        high = unit;
        continue;
      }
      // Characters above 0xFFFF come as two units. For D83C DF89 this gives 0x10000 + (0x3C << 10)
      // + 0x389 = 0x1F389, appended as one UTF-8 character and not as two broken ones.
      AppendUtf8(value, high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : unit);
      high = 0;
    }
    strings.push_back(value);
  }
  return strings;
}

// Writes a collection of three albums and then lets the tests compare what pvdisc makes of it.
// Files and the three records are kept as the source for Expected, while Extract and Tree turn a
// finished disc or folder into the same kind of map, so that one comparison covers names, folders
// and contents.
class PvdiscDisc : public PvdiscFixture {
 protected:
  PvdiscDisc()
  {
    // The sizes all differ, so mixed-up files show in the digests. shared.jpg has 2049 bytes, one
    // more than a sector of 2048, and belongs to two albums though the disc holds it once.
    const TPhotoFile beach{"beach.jpg", std::string(5000, 'b'), std::string(300, 'B')};
    const TPhotoFile shared{"shared.jpg", std::string(2049, 's'), std::string(10, 'S')};
    const TPhotoFile rose{"rose.jpg", std::string(7000, 'r'), std::string(700, 'R')};
    for (const TPhotoFile& photo : {beach, shared, rose}) {
      Write("base/Images/" + photo.Name, photo.Image);
      Write("base/Albums/Thumbs/" + photo.Name, photo.Thumb);
      Files["Images/" + photo.Name] = photo.Image;
      Files["Thumbs/" + photo.Name] = photo.Thumb;
    }
    // Positions 2, 0, 1: the disc lists Garden, Empty, Holiday.
    const std::vector<std::string> holiday = {PhotoRecord(beach, "On the beach", "Warm day\r\n\r\nNo wind\r\n"),
                                              PhotoRecord(shared, "Both albums", "")};
    // The record names another file than the one it is stored in. On the disc it must carry the
    // real file name, so the expected record is built separately, with the rest unchanged.
    Write("base/Albums/20040101120000.alb", AlbumRecord("Holiday", "renamed.alb", 2, holiday));
    Holiday = AlbumRecord("Holiday", "20040101120000.alb", 2, holiday);
    const std::vector<std::string> garden = {PhotoRecord(rose, "Rose", "Red\r\n"), PhotoRecord(shared, "Shared", "")};
    Write("base/Albums/20040202120000.alb", AlbumRecord("Garden", "20040202120000.alb", 0, garden));
    Garden = AlbumRecord("Garden", "20040202120000.alb", 0, garden);
    // An extension in capitals counts as an album too, and an empty name in the record is filled
    // in from the file.
    Write("base/Albums/20040303120000.ALB", AlbumRecord("Empty", "", 1, {}));
    Empty = AlbumRecord("Empty", "20040303120000.ALB", 1, {});
    // Not an album file, and an image no album names: neither goes onto the disc.
    Write("base/Albums/notes.txt", "x");
    Write("base/Images/unused.jpg", "x");
    // Used where a test passes --viewer; its text tells it apart from the built viewer.
    Write("viewer/Albumscope", "the viewer program");
  }

  std::string Base() const { return temp.File("base"); }
  std::string Iso() const { return temp.File("disc.iso"); }

  // relative path -> digest of the content ("/" for a folder), as one reader extracts the image
  std::map<std::string, std::string> Extract(const std::string& reader, const std::string& iso)
  {
    // Each reader has its own folder, emptied first, so files from an earlier extraction can't
    // hide a missing one.
    const std::string out = temp.File("out-" + reader);
    fs::remove_all(out);
    fs::create_directories(out);
    const std::map<std::string, std::string> commands = {
        {"xorriso", "xorriso -osirrox on -indev " + Quote(iso) + " -extract / " + Quote(out)},
        {"7z", "7zz x -y " + Quote(iso) + " -o" + Quote(out)},
        {"bsdtar", "bsdtar -xf " + Quote(iso) + " -C " + Quote(out)},
    };
    // The UTF-8 locale lets the readers write names with accents and other letters as they are. An
    // unknown reader name makes at() throw.
    EXPECT_EQ(std::system(("LC_ALL=C.UTF-8 " + commands.at(reader) + " >/dev/null 2>&1").c_str()), 0) << reader;
    return Tree(out);
  }

  static std::map<std::string, std::string> Tree(const std::string& out)
  {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      // Paths are taken relative to the folder, so trees extracted to different places can be
      // compared.
      std::string rel = fs::relative(entry.path(), out).string();
      // A name without extension is recorded with a dot ("ALBUMSCO.;1"); some readers keep it.
      if (rel.back() == '.') rel.pop_back();
      // Folders are entries of their own, so one that is missing or left over is noticed even when
      // it is empty.
      tree[rel] = entry.is_directory() ? "/" : Digest(ReadAll(entry.path().string()));
    }
    return tree;
  }

  // What every reader must find on a disc of these albums with this title.
  std::map<std::string, std::string> Expected(const std::vector<std::string>& albums, const std::string& title,
                                              const std::string& viewer)
  {
    // These entries are on the disc whatever the albums hold, even when none of them has a photo.
    std::map<std::string, std::string> tree = {{"Images", "/"}, {"Thumbs", "/"}, {"Albumscope", Digest(viewer)}};
    tree["Albums.dat"] = Digest(AlbumList(albums));
    // Without a title the label falls back to a fixed text, while title.txt further down is left
    // out altogether.
    tree["autorun.inf"] = Digest("[autorun]\r\nopen=Albumscope\r\nicon=Albumscope\r\nlabel=" +
                                 (title.empty() ? std::string("Photo Album Viewer") : title) +
                                 "\r\nshellexecute=index.html\r\n");
    // The web viewer from beside pvdisc, and its album script made from the same records.
    tree["viewer"] = "/";
    for (const char* file : {"index.html", "viewer/viewer.js", "viewer/viewer.css"})
      tree[file] = Digest(ReadAll(PV_BIN_DIR "/Resources/web/" + std::string(file)));
    // The scripts come from the program's own AlbumScripts, so this checks that the disc's scripts
    // match its records, not how a script is written. The list below only borrows its albums from
    // parsed, which must stay alive until the scripts are made.
    const TAlbumList parsed = ParseAlbumList(AlbumList(albums));
    std::vector<const TAlbum*> list;
    for (const auto& album : parsed) list.push_back(album.get());
    tree["viewer/albums"] = "/";
    for (const TAlbumScript& script : AlbumScripts(title, list)) tree["viewer/" + script.Path] = Digest(script.Text);
    if (!title.empty()) tree["title.txt"] = Digest(title + "\r\n");
    // A photo is expected when its file name occurs anywhere in the bytes of an album's record.
    // Captions, notes and titles in the fixture must therefore not contain the name of another
    // photo's file. Files has an image and a thumbnail entry under each name, so both are added,
    // and a photo in two albums just sets the same entries twice.
    for (const std::string& album : albums)
      for (const auto& [path, bytes] : Files)
        if (album.find(fs::path(path).filename().string()) != std::string::npos) tree[path] = Digest(bytes);
    return tree;
  }

  std::map<std::string, std::string> Files;  // every photo's image and thumbnail
  std::string Holiday, Garden, Empty;        // the records Albums.dat must hold
};

TEST_F(PvdiscDisc, ImageHoldsTheCollectionAsTheReadersSeeIt)
{
  // Without --album the whole collection is taken, ordered by the positions in the records and not
  // by file name.
  const TRun run = Run("disc --base " + Quote(Base()) + " --title 'Holiday 2004' -o " + Quote(Iso()));
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "CD created.\n");
  const auto expected = Expected({Garden, Empty, Holiday}, "Holiday 2004", ReadAll(PV_BIN_DIR "/Resources/Albumscope"));
  for (const char* reader : {"xorriso", "7z", "bsdtar"}) {
    EXPECT_EQ(Extract(reader, Iso()), expected) << reader;
    // The digests already cover this file. Comparing the bytes as well rules out two contents of
    // equal size and hash.
    EXPECT_TRUE(ReadAll(temp.File(std::string("out-") + reader + "/Albums.dat")) == AlbumList({Garden, Empty, Holiday}))
        << reader;
  }
  // With -J isoinfo reads the Joliet names, a second directory tree on the same image. The quotes
  // keep the shell from taking the semicolon before the version number as the end of the command.
  FILE* pipe = ::popen(("isoinfo -J -i " + Quote(Iso()) + " -x '/Albums.dat;1'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string joliet;
  char buffer[4096];
  while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) joliet.append(buffer, got);
  ::pclose(pipe);
  EXPECT_TRUE(joliet == AlbumList({Garden, Empty, Holiday})) << "isoinfo";
  // The primary volume descriptor of ISO 9660 is sector 16, and its volume name takes 32 bytes
  // from offset 40, so it starts at 16 * 2048 + 40 = 32808. The 12 characters of the title are
  // filled up with 20 blanks.
  EXPECT_EQ(ReadAll(Iso()).substr(16 * 2048 + 40, 32), "Holiday 2004" + std::string(20, ' '));
}

TEST_F(PvdiscDisc, NamedAlbumsInTheirOrderWithTheBaseFromTheSettings)
{
  // No --base is given below, so the collection can only be found through this settings file.
  Write("config/Pictorvale/Pictorvale.conf", "[Prefs]\nBaseDir=" + Base() + "\n");
  const std::string settings = "XDG_CONFIG_HOME=" + Quote(temp.File("config"));
  const TRun run = Run("disc --album Holiday --album Garden --viewer " + Quote(temp.File("viewer/Albumscope")) + " -o " +
                           Quote(Iso()),
                       settings);
  ASSERT_EQ(run.Status, 0) << run.Output;
  // The albums follow the order of the --album options: Holiday comes first although its position
  // is 2 and Garden's is 0.
  EXPECT_EQ(Extract("xorriso", Iso()), Expected({Holiday, Garden}, "", "the viewer program"));
  // With no title the volume gets a fixed name, 10 characters and 22 blanks.
  EXPECT_EQ(ReadAll(Iso()).substr(16 * 2048 + 40, 32), "Pictorvale" + std::string(22, ' '));
}

// An album from Windows holds its title in Windows-1252; it is asked for as the organizer shows it.
TEST_F(PvdiscDisc, AlbumTitlesStoredOnWindowsAreFoundByTheirLetters)
{
  // In Windows-1252 E9 is é, FC is ü and 96 is the long dash. The blank at the end belongs to the
  // title and has to be given in the option as well.
  const std::string stored = "Caf\xe9 M\xfcller \x96 Sommer ";
  Write("base/Albums/20040404120000.alb", AlbumRecord(stored, "20040404120000.alb", 3, {}));
  const std::string record = AlbumRecord(stored, "20040404120000.alb", 3, {});
  const TRun run = Run("disc --base " + Quote(Base()) + " --album 'Café Müller – Sommer ' --album Garden -o " + Quote(Iso()));
  ASSERT_EQ(run.Status, 0) << run.Output;
  Extract("xorriso", Iso());
  // The title is only converted for the search. The record on the disc keeps its stored bytes, and
  // Garden stays second as asked.
  EXPECT_TRUE(ReadAll(temp.File("out-xorriso/Albums.dat")) == AlbumList({record, Garden}));
}

// A collection copied from Windows: the name stored in Windows-1252, the files named in UTF-8.
TEST_F(PvdiscDisc, ImageNamesStoredOnWindowsAreFound)
{
  Write("win/Images/Café – 1.jpg", "image");
  Write("win/Albums/Thumbs/Café – 1.jpg", "thumb");
  // The same name as the two files above, but with one byte each for é and the dash, so comparing
  // bytes would never find them.
  const TPhotoFile photo{"Caf\xe9 \x96 1.jpg", "image", "thumb"};
  Write("win/Albums/20040101120000.alb", AlbumRecord("Paris", "20040101120000.alb", 0, {PhotoRecord(photo, "", "")}));
  const TRun run = Run("disc --base " + Quote(temp.File("win")) + " -o " + Quote(Iso()));
  ASSERT_EQ(run.Status, 0) << run.Output;
  Extract("xorriso", Iso());
  viewer::TAlbumIndex listed;
  ASSERT_EQ(listed.Open(temp.File("out-xorriso/Albums.dat")), "");
  ASSERT_EQ(listed.TotalPhotos(), 1);
  // Read back from the disc, the name is in UTF-8, which is also how the files on it are called.
  EXPECT_EQ(listed.ImageFile(0), "Café – 1.jpg");
  EXPECT_EQ(ReadAll(temp.File("out-xorriso/Images/Café – 1.jpg")), "image");
  EXPECT_EQ(ReadAll(temp.File("out-xorriso/Thumbs/Café – 1.jpg")), "thumb");
}

TEST_F(PvdiscDisc, FailuresNameTheCauseAndLeaveNoImage)
{
  // One call that must fail: its arguments, exit status and first line of output. In these cases 2
  // stands for arguments that can't be used together or are out of bounds, and 1 for work that
  // could not be done.
  struct Case {
    std::string args;
    int status;
    std::string output;
  };
  const std::string base = " --base " + Quote(Base());
  // The long title has 33 digits, one over the limit. The shell turns the printf into a real line
  // break inside the title, which would start a line of its own in autorun.inf. Naming no target
  // and naming two give the same message, since exactly one is needed.
  const Case cases[] = {
      {"disc" + base + " --album Holiday --album Winter -o " + Quote(Iso()), 1,
       "pvdisc: no album \"Winter\" in " + Base() + "/Albums/\n"},
      {"disc --base " + Quote(temp.File("nothing")) + " -o " + Quote(Iso()), 1,
       "pvdisc: no albums in " + temp.File("nothing") + "/Albums/\n"},
      {"disc" + base + " --viewer " + Quote(temp.File("missing")) + " -o " + Quote(Iso()), 1,
       "pvdisc: The viewer program " + temp.File("missing") + " is missing, so no disc is written.\n"},
      {"disc" + base + " --title 123456789012345678901234567890123 -o " + Quote(Iso()), 2,
       "pvdisc: the title is longer than 32 characters\n"},
      {"disc" + base + " --title \"$(printf 'x\\r\\nopen=evil.exe')\" -o " + Quote(Iso()), 2,
       "pvdisc: The title must not contain line breaks, tabs or other control characters.\n"},
      {"disc" + base, 2, "pvdisc: disc needs one of -o OUT.iso, --drive D: or --folder DIR\n"},
      {"disc" + base + " -o " + Quote(Iso()) + " --drive E:", 2,
       "pvdisc: disc needs one of -o OUT.iso, --drive D: or --folder DIR\n"},
      {"disc" + base + " -o " + Quote(Iso()) + " --folder " + Quote(temp.File("f")), 2,
       "pvdisc: disc needs one of -o OUT.iso, --drive D: or --folder DIR\n"},
      {"disc" + base + " -o " + Quote(temp.File("no/such/disc.iso")), 1,
       "pvdisc: Error: CAN'T CREATE FILE \"" + temp.File("no/such/disc.iso") + "\" [No such file or directory]\n"},
  };
  for (const Case& c : cases) {
    const TRun run = Run(c.args);
    EXPECT_EQ(run.Status, c.status) << c.args;
    // Only the first line is compared, so usage text after it doesn't matter. Output without a
    // line break gives an empty string here, because npos + 1 is 0, and the case fails.
    EXPECT_EQ(run.Output.substr(0, run.Output.find('\n') + 1), c.output) << c.args;
    EXPECT_FALSE(fs::exists(Iso())) << c.args;
  }
}

TEST_F(PvdiscDisc, FolderHoldsWhatTheImageHoldsAndNothingHalfWritten)
{
  // Only the parent is made here. The disc folder itself must be created by pvdisc, which doesn't
  // create missing parents, as the call with stick/none shows.
  fs::create_directories(temp.File("stick"));
  const std::string folder = temp.File("stick/Holiday disc");
  TRun run = Run("disc --base " + Quote(Base()) + " --title 'Holiday 2004' --folder " + Quote(folder));
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "Folder created.\n");
  EXPECT_EQ(Tree(folder), Expected({Garden, Empty, Holiday}, "Holiday 2004", ReadAll(PV_BIN_DIR "/Resources/Albumscope")));

  // A folder with files in it is never written into; a place that cannot hold it fails; either
  // way nothing is left beside the target.
  const auto before = Tree(folder);
  run = Run("disc --base " + Quote(Base()) + " --folder " + Quote(folder));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "pvdisc: Error: " + folder + " already exists and is not an empty folder.\n");
  EXPECT_EQ(Tree(folder), before);
  run = Run("disc --base " + Quote(Base()) + " --folder " + Quote(temp.File("stick/none/disc")));
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("pvdisc: Error: Cannot reach the folder " + temp.File("stick/none")), std::string::npos)
      << run.Output;
  // Listed after one success and two failures: a work folder left behind by any of them would
  // appear beside the target.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.File("stick"))) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Holiday disc"});

  // An empty folder is taken.
  fs::create_directories(temp.File("stick/empty"));
  // The path ends in a slash, which must not change where the folder is taken to be.
  run = Run("disc --base " + Quote(Base()) + " --folder " + Quote(temp.File("stick/empty/")));
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_TRUE(fs::exists(temp.File("stick/empty/viewer/albums.js")));
}

TEST_F(PvdiscDisc, DriveGetsTheSameDiscAndAFullDiscIsRefused)
{
  // A test run leaves the disc blank, so the real run after it can still write to it.
  TRun run = Run("disc --base " + Quote(Base()) + " --drive E: --test", Emulated("cd-r"));
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "Test was successful.\n");
  // The drive letter is accepted in small letters too.
  run = Run("disc --base " + Quote(Base()) + " --title Garden --drive e:", Emulated("cd-r"));
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "CD created.\n");
  // The emulated drive keeps its disc in this file, which a reader can open like an image.
  EXPECT_EQ(Extract("7z", temp.File("disc.bin")),
            Expected({Garden, Empty, Holiday}, "Garden", ReadAll(PV_BIN_DIR "/Resources/Albumscope")));
  // The same command on the disc just written: its space is used up, and the call ends with status
  // 1 instead of writing over it.
  run = Run("disc --base " + Quote(Base()) + " --drive E:", Emulated("cd-r"));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Output, "pvdisc: Not enough free space on CD!\n");
}

// Names a disc cannot record as they are, each photo with its own bytes: on a disc and in a
// folder, Albumscope's reader and the web viewer's script both lead to each photo's own files.
TEST_F(PvdiscDisc, AwkwardNamesReachBothViewers)
{
  // The list mixes wildcards, separators, a tab, quotes, a character beyond 16 bits, a name of 150
  // characters, two that differ only in case, characters with a meaning in web addresses, a name
  // without an extension and one ending in a dot.
  const std::vector<std::string> names = {"what?.jpg",    "a+b=c;d.jpg", "star*.jpg",  "emoji 🎉.jpg",
                                          std::string(146, 'n') + ".jpg", "CASE.JPG", "case.jpg",
                                          "100% #1.jpg", "quote\"<>|.jpg", "no extension", "dot.", "tab\t.jpg"};
  std::vector<std::string> photos;
  for (size_t i = 0; i < names.size(); ++i) {
    // The number in the contents ties each file to its photo, so two names that end up as one on
    // the disc, or are swapped, are noticed.
    const TPhotoFile photo{names[i], "image " + std::to_string(i), "thumb " + std::to_string(i)};
    Write("odd/Images/" + photo.Name, photo.Image);
    Write("odd/Albums/Thumbs/" + photo.Name, photo.Thumb);
    photos.push_back(PhotoRecord(photo, std::to_string(i), ""));
  }
  Write("odd/Albums/20040101120000.alb", AlbumRecord("Odd", "20040101120000.alb", 0, photos));

  // Follows both viewers from the list to the files under root; road only labels the messages. An
  // ASSERT that fails in here ends this check, not the test around it.
  const auto check = [&](const std::string& root, const std::string& road) {
    viewer::TAlbumIndex listed;
    ASSERT_EQ(listed.Open(viewer::FindInFolder(root, "Albums.dat")), "") << road;
    ASSERT_EQ(listed.AlbumCount(), 1) << road;
    ASSERT_EQ(listed.TotalPhotos(), static_cast<int>(names.size())) << road;
    // The web viewer's script of the one album.
    const std::string script = ReadAll(root + "/viewer/albums/1.js");
    const std::vector<std::string> images = JsonStrings(script, "image");
    const std::vector<std::string> thumbs = JsonStrings(script, "thumb");
    ASSERT_EQ(images.size(), names.size()) << road;
    for (size_t i = 0; i < names.size(); ++i) {
      // The name the disc records for photo i, which may differ from names[i] where that could not
      // be kept. One name serves for the image and the thumbnail.
      const std::string name = listed.ImageFile(static_cast<int>(i));
      EXPECT_EQ(ReadAll(viewer::DiscImagePath(root, name)), "image " + std::to_string(i)) << road << " " << names[i];
      EXPECT_EQ(ReadAll(viewer::DiscThumbPath(root, name)), "thumb " + std::to_string(i)) << road << " " << names[i];
      // The browser asks for exactly the name the script gives.
      EXPECT_EQ(images[i], name) << road << " " << names[i];
      // Opened directly under the script's name, without the lookup used above, since a web page
      // has no such help and needs the exact file name.
      EXPECT_EQ(ReadAll(root + "/Images/" + images[i]), "image " + std::to_string(i)) << road << " " << names[i];
      EXPECT_EQ(ReadAll(root + "/Thumbs/" + thumbs[i]), "thumb " + std::to_string(i)) << road << " " << names[i];
    }
  };

  TRun run = Run("disc --base " + Quote(temp.File("odd")) + " -o " + Quote(Iso()));
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "CD created.\n");
  // The returned tree is not needed; the call is made for the files it unpacks, which the check
  // then reads.
  Extract("xorriso", Iso());
  check(temp.File("out-xorriso"), "disc");

  // A folder here holds every name but the one a folder cannot keep.
  run = Run("disc --base " + Quote(temp.File("odd")) + " --folder " + Quote(temp.File("folder")));
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "Folder created.\n");
  check(temp.File("folder"), "folder");
  // Read back with the organizer's own loader to see which names were changed: "dot." becomes
  // "dot_", and the others stay as they were stored.
  const TAlbumList listed = LoadAlbumList(temp.File("folder/Albums.dat"));
  ASSERT_EQ(listed.size(), 1u);
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(listed[0]->Project.Photo(static_cast<int>(i))->ImageFile, names[i] == "dot." ? "dot_" : names[i]);
}

} // namespace

} // namespace pv
