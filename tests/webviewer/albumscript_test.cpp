// The album script of the web viewer: what a browser will read, and nothing it could run.
#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "imaging/exif.h"
#include "imaging/jpegfile.h"
#include "webviewer/albumscript.h"

namespace pv {
namespace {

TEST(JsonString, EscapesMarkupControlAndEveryNonAsciiCharacter)
{
  struct Case {
    std::string_view bytes;
    const char* json;
  } cases[] = {
      {"plain text", "\"plain text\""},
      {"", "\"\""},
      {"say \"hi\" \\ back", "\"say \\\"hi\\\" \\\\ back\""},
      {"<img src=x onerror=alert(1)>", "\"\\u003cimg src=x onerror=alert(1)\\u003e\""},
      {"a & b", "\"a \\u0026 b\""},
      {"line\r\nnext\ttab", "\"line\\u000d\\u000anext\\u0009tab\""},
      {std::string_view("nul\0byte", 8), "\"nul\\u0000byte\""},
      {"caf\xC3\xA9", "\"caf\\u00e9\""},                            // two-byte sequence
      {"\xE2\x80\xA8", "\"\\u2028\""},                              // a line separator ends a script line in old engines
      {"\xF0\x9F\x93\xB7", "\"\\ud83d\\udcf7\""},                   // beyond the first plane: a surrogate pair
      {"caf\xE9!", "\"caf\\ufffd!\""},                               // a Latin-1 byte is no UTF-8
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},                            // overlong "/"
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},                 // an encoded surrogate
      {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},      // beyond U+10FFFF
      {"cut \xE2\x82", "\"cut \\ufffd\\ufffd\""},                    // sequence cut off at the end
      {"\x7F", "\"\\u007f\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.bytes), c.json) << c.bytes;
}

TEST(AlbumScript, AlbumsInOrderWithTheirPhotos)
{
  TAlbum first, empty;
  first.Title = "First";
  empty.Title = "Empty";
  auto photo = std::make_unique<TPhoto>();
  photo->ImageFile = "C:\\Photos\\Images\\sea view.jpg";  // stored with a Windows folder
  photo->Caption = "Sea";
  photo->SetNotes({"Line one", "Line two"});
  photo->ImageSize = 123456;
  first.AddPhoto(std::move(photo));
  // A name that would leave the Images folder is not on the disc, so not in the script either.
  for (const char* unsafe : {"..", "a/..", ""}) {
    auto bad = std::make_unique<TPhoto>();
    bad->ImageFile = unsafe;
    first.AddPhoto(std::move(bad));
  }

  const std::vector<TAlbumScript> scripts = AlbumScripts("Holiday", {&first, &empty});
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0].Path, "albums.js");
  EXPECT_EQ(scripts[0].Text,
            "// The albums of this disc for index.html; the photos of album N are in albums/N.js.\n"
            "var PictorvaleDisc = {\"title\":\"Holiday\",\"albums\":[\n"
            "{\"title\":\"First\",\"first\":\"sea view.jpg\"},\n"
            "{\"title\":\"Empty\"}]};\n");
  EXPECT_EQ(scripts[1].Path, "albums/1.js");
  EXPECT_EQ(scripts[1].Text,
            "// Album 1 of this disc, for index.html.\n"
            "PictorvaleAlbum(1, [\n"
            "{\"image\":\"sea view.jpg\",\"thumb\":\"sea view.jpg\",\"caption\":\"Sea\","
            "\"notes\":[\"Line one\",\"Line two\"],\"bytes\":123456}]);\n");
  EXPECT_EQ(scripts[2].Path, "albums/2.js");
  EXPECT_EQ(scripts[2].Text, "// Album 2 of this disc, for index.html.\nPictorvaleAlbum(2, []);\n");

  const std::vector<TAlbumScript> none = AlbumScripts("", {});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].Text,
            "// The albums of this disc for index.html; the photos of album N are in albums/N.js.\n"
            "var PictorvaleDisc = {\"title\":\"\",\"albums\":[]};\n");
}

// Texts stored by the Windows program are in its code page; the script holds them as the same
// letters pvdesk and Albumscope show. A stored text that is valid UTF-8 as a whole stays UTF-8.
TEST(AlbumScript, TextsAreDecodedAsStored)
{
  struct Case {
    std::string stored;
    const char* json;
  } cases[] = {
      {"Caf\xE9 M\xFCller \x96 Sommer", "\"Caf\\u00e9 M\\u00fcller \\u2013 Sommer\""},
      // "ß”" in Windows-1252 is a well-formed UTF-8 pair; the rest of the text decides.
      {"Gro\xDF\x94 Caf\xE9", "\"Gro\\u00df\\u201d Caf\\u00e9\""},
      {"Caf\xC3\xA9", "\"Caf\\u00e9\""},
  };
  for (const Case& c : cases) {
    TAlbum album;
    album.Title = c.stored;
    auto photo = std::make_unique<TPhoto>();
    photo->ImageFile = "a.jpg";
    photo->Caption = c.stored;
    photo->SetNotes({c.stored, c.stored});
    album.AddPhoto(std::move(photo));
    const std::string json = c.json;
    const std::vector<TAlbumScript> scripts = AlbumScripts(c.stored, {&album});
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].Text.find("{\"title\":" + json + ",\"albums\":[\n{\"title\":" + json + ",\"first\":\"a.jpg\"}]};"),
              std::string::npos)
        << scripts[0].Text;
    EXPECT_NE(scripts[1].Text.find("\"caption\":" + json + ",\"notes\":[" + json + "," + json + "]"), std::string::npos)
        << scripts[1].Text;
  }
}

// Only a well-formed date goes into the script; the space estimate counts one for every photo.
TEST(AlbumScript, DateTakenWhenKnown)
{
  struct Case {
    std::string date;
    const char* json;
  } cases[] = {
      {"2004-07-14 18:30:00", ",\"date\":\"2004-07-14 18:30:00\"}"},
      {"", "}"},
      {"0000-00-00 00:00:00", "}"},  // a camera that did not know
      {"2004-07-14", "}"},
      {"2004-07-14 18:30:0<", "}"},
      {"2004-07-14 18:30:00 and more", "}"},
  };
  for (const Case& c : cases) {
    TAlbum album;
    auto photo = std::make_unique<TPhoto>();
    photo->ImageFile = "a.jpg";
    album.AddPhoto(std::move(photo));
    const auto scripts = AlbumScripts("", {&album}, [&](const TPhoto&) { return c.date; });
    EXPECT_NE(scripts[1].Text.find(std::string("\"bytes\":0") + c.json + "]);"), std::string::npos) << scripts[1].Text;
    EXPECT_GE(AlbumScriptSectors({&album}), 3);
  }
}

TEST(AlbumScript, DateTakenFromTheExifOfTheImage)
{
  TTempFolder folder;
  const TBitmap32 pixels(8, 8);
  const std::string exif = MakeExif({{eiExif, 0x9003, 2, std::string("2004:07:14 18:30:00", 20), {}}}, false);
  SaveJpeg(pixels, folder.File("dated.jpg"), 90, {{0xE1, exif}});
  SaveJpeg(pixels, folder.File("plain.jpg"), 90);
  folder.Write("broken.jpg", "\xFF\xD8\xFF\xE1\x00");
  for (const auto& [name, expected] : std::vector<std::pair<std::string, std::string>>{
           {"dated.jpg", "2004-07-14 18:30:00"}, {"plain.jpg", ""}, {"broken.jpg", ""}, {"missing.jpg", ""}})
    EXPECT_EQ(ExifDateTaken(folder.File(name)), expected) << name;
}

TEST(WebViewerFolder, BesideTheViewerProgram)
{
  EXPECT_EQ(WebViewerFolder("/opt/pv/bin/Resources/Albumscope"), "/opt/pv/bin/Resources/web/");
}

} // namespace
} // namespace pv
