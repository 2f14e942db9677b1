// The Windows build under Wine: the settings in the registry, a disc written through the CD
// window onto an emulated recorder, and the viewer over a disc made by the Linux pvdisc. The
// steps share their files in the folder PV_WORK names (tests/windows/CMakeLists.txt).
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "burner/discburner.h"
#include "cdcreate/cdform.h"
#include "cdcreate/staging.h"
#include "device/passthrough.h"
#include "emulator/emulateddrive.h"
#include "imaging/jpegfile.h"
#include "model/album.h"
#include "platform/arguments.h"
#include "platform/files.h"
#include "platform/ospath.h"
#include "settings/prefs.h"
#include "settings/storage.h"
#include "viewer/mainform.h"
#include "widgets/imageview.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* SettingsKey = L"Software\\Pictorvale";
constexpr const char* DiscTitle = "Holiday 2004";

std::string Work()
{
  const std::optional<std::string> work = EnvironmentVariable("PV_WORK");
  return work ? WithSeparator(*work) : std::string();
}

// The collection the CD window writes and the Linux pvdisc writes again.
std::string Collection() { return Work() + "collection/"; }

void ForgetSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey); }

// A value as the registry holds it; type is REG_NONE when it is missing.
struct TRegistryValue {
  DWORD Type = REG_NONE;
  std::wstring Text;
};

TRegistryValue RegistryValue(const std::wstring& key, const wchar_t* name)
{
  TRegistryValue value;
  wchar_t text[512] = {};
  DWORD bytes = sizeof text - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, (std::wstring(SettingsKey) + L"\\" + key).c_str(), name, RRF_RT_ANY,
                   &value.Type, text, &bytes) != ERROR_SUCCESS)
    return {};
  if (value.Type == REG_SZ) value.Text = text;
  return value;
}

bool KeyExists(const std::wstring& key)
{
  HKEY handle;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(SettingsKey) + L"\\" + key).c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

TEST(Registry, SettingsGoToTheirKeysAsTextAndComeBack)
{
  ForgetSettings();
  {
    const TPrefs fresh;
    EXPECT_EQ(fresh.Quality, 100);
    EXPECT_EQ(fresh.AlbumWidth, 185);
    EXPECT_TRUE(fresh.FileToolsState.Visible);
    EXPECT_EQ(fresh.FileToolsState.Left, -1);
  }
  TPrefs prefs;
  prefs.CDRDrive = "E:";
  prefs.ScanSource = "Flachbett Übersicht";
  prefs.BaseDir = "C:\\Fotos\\Grüße 日本\\";
  prefs.Quality = 70;
  prefs.FileNum = 12;
  prefs.LastScan = "20040715";
  prefs.FileToolsState = {false, 0, 3};
  prefs.SizeToolsState = {true, 120, 0};
  prefs.ModToolsState = {true, -1, -1};
  prefs.AlbumWidth = 240;
  prefs.ImgState = 2;
  prefs.Save();

  const std::vector<std::pair<std::pair<std::wstring, const wchar_t*>, std::wstring>> stored = {
      {{L"Prefs", L"CD-R/RW"}, L"E:"},
      {{L"Prefs", L"WriteSpeed"}, L""},
      {{L"Prefs", L"Scansource"}, L"Flachbett \u00DCbersicht"},
      {{L"Prefs", L"BaseDir"}, L"C:\\Fotos\\Gr\u00FC\u00DFe \u65E5\u672C\\"},
      {{L"Prefs", L"Quality"}, L"70"},
      {{L"Prefs", L"Filenum"}, L"12"},
      {{L"Prefs", L"LastScan"}, L"20040715"},
      {{L"Window\\MainWindow", L"AlbumWidth"}, L"240"},
      {{L"Window\\MainWindow", L"ImgState"}, L"2"},
      {{L"Window\\MainWindow\\Toolbars\\FileTools", L"Visible"}, L"0"},
      {{L"Window\\MainWindow\\Toolbars\\FileTools", L"Left"}, L"0"},
      {{L"Window\\MainWindow\\Toolbars\\SizeTools", L"Left"}, L"120"},
      {{L"Window\\MainWindow\\Toolbars\\ModTools", L"Top"}, L"-1"},
  };
  for (const auto& [where, text] : stored) {
    const TRegistryValue value = RegistryValue(where.first, where.second);
    EXPECT_EQ(value.Type, DWORD(REG_SZ)) << Utf8Text(where.second);
    EXPECT_EQ(value.Text, text) << Utf8Text(where.second);
  }
  // The slash of "CD-R/RW" names no key of its own.
  EXPECT_FALSE(KeyExists(L"Prefs\\CD-R"));

  const TPrefs loaded;
  EXPECT_EQ(loaded.CDRDrive, "E:");
  EXPECT_EQ(loaded.ScanSource, prefs.ScanSource);
  EXPECT_EQ(loaded.BaseDir, prefs.BaseDir);
  EXPECT_EQ(loaded.Quality, 70);
  EXPECT_EQ(loaded.FileNum, 12);
  EXPECT_EQ(loaded.LastScan, "20040715");
  EXPECT_FALSE(loaded.FileToolsState.Visible);
  EXPECT_EQ(loaded.FileToolsState.Top, 3);
  EXPECT_EQ(loaded.SizeToolsState.Left, 120);
  EXPECT_EQ(loaded.ModToolsState.Left, -1);
  EXPECT_EQ(loaded.AlbumWidth, 240);
  EXPECT_EQ(loaded.ImgState, 2);

  // The single-value accessors share the key; text that is no number gives the default.
  WriteFileNum(13);
  EXPECT_EQ(ReadFileNum(), 13);
  EXPECT_EQ(RegistryValue(L"Prefs", L"Filenum").Text, L"13");
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Pictorvale\\Prefs", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const wchar_t bad[] = L"seventy";
  RegSetValueExW(key, L"Quality", 0, REG_SZ, reinterpret_cast<const BYTE*>(bad), sizeof bad);
  RegCloseKey(key);
  EXPECT_EQ(TPrefs().Quality, 100);
  ForgetSettings();
}

void WriteJpeg(const std::string& path, int width, int height, uint32_t colour)
{
  TBitmap32 bitmap(width, height);
  bitmap.Clear(colour);
  SaveJpeg(bitmap, path, 90);
}

void MakeAlbum(const std::string& fileName, const std::string& title, int position,
               const std::vector<std::string>& images)
{
  const TStorageFolders folders = StorageFoldersOf(Collection());
  TAlbum album;
  album.Title = title;
  album.Position = position;
  for (const std::string& name : images) {
    const std::string image = folders.ImageDir + name, thumb = folders.ThumbDir + name;
    const uint32_t colour = 0xFF000000 | (std::hash<std::string>{}(name) & 0xFFFFFF);
    if (!fs::exists(NativePath(image))) WriteJpeg(image, 320, 240, colour);
    if (!fs::exists(NativePath(thumb))) WriteJpeg(thumb, 120, 90, colour);
    auto photo = std::make_unique<TPhoto>();
    photo->ImageFile = name;
    photo->Caption = "Caption of " + name;
    photo->SetNotes({"A note", "Grüße aus Köln"});
    photo->ImageSize = static_cast<uint32_t>(fs::file_size(NativePath(image)));
    photo->ThumbSize = static_cast<uint32_t>(fs::file_size(NativePath(thumb)));
    album.AddPhoto(std::move(photo));
  }
  ASSERT_TRUE(album.SaveToFile(folders.AlbumDir + fileName));
}

// Writes the collection, then the disc through the CD window onto an emulated CD-R; the disc
// file holds the image that the next step holds against the Linux pvdisc's.
TEST(CDWindow, WritesTheCollectionOntoTheEmulatedRecorder)
{
  ASSERT_FALSE(Work().empty()) << "PV_WORK names no folder";
  std::error_code ignored;
  fs::remove_all(NativePath(Collection()), ignored);
  // A blank CD-R: no disc file, and no state of an earlier run's write.
  fs::remove(NativePath(Work() + "windows.disc"), ignored);
  fs::remove(NativePath(Work() + "windows.disc.state"), ignored);
  MakeStorageFolders(Collection());
  MakeAlbum("a.alb", "Holiday 2004", 0, {"p1.jpg", "p2.jpg"});
  MakeAlbum("b.alb", "Grüße aus Köln", 1, {"Köln am Rhein.jpg", "p1.jpg"});
  MakeAlbum("c.alb", "Empty", 2, {});

  ForgetSettings();
  {
    TPrefs prefs;
    prefs.BaseDir = Collection();
    prefs.CDRDrive = "E:";
    prefs.Save();
  }
  std::unique_ptr<TEmulatedPassThrough> drives = CreateEmulatedPassThrough("E:cd-r:" + Work() + "windows.disc");
  SetPassThrough(drives.get());
  TDiscBurner burner;
  burner.Sleep = [](int32_t) {};
  ASSERT_TRUE(burner.InitializeASPI(true));

  const TStorageFolders folders = StorageFoldersOf(Collection());
  const std::string viewer = ViewerFileIn(QCoreApplication::applicationDirPath().toStdString());
  auto form = std::make_unique<TCDForm>(nullptr, burner, folders.AlbumDir, folders.ImageDir, folders.ThumbDir, viewer);
  // The emulated drive holds a blank CD-R, which the first activation measures.
  form->show();
  ASSERT_TRUE(QTest::qWaitFor([&form] { return form->Capacity() > 0; }, 20000));
  form->edTitle->setText(DiscTitle);
  form->btnCopyAll->click();
  form->btnBurn->click();
  ASSERT_TRUE(QTest::qWaitFor([&form] { return form->btnClose->isEnabled(); }, 120000));
  EXPECT_EQ(form->lblMessage->text().toStdString(), "CD created.");
  form.reset();
  SetPassThrough(nullptr);
  ForgetSettings();
}

// The Linux pvdisc's disc of the same collection, unpacked by the step before this one.
TEST(Viewer, ShowsTheDiscTheLinuxPvdiscMade)
{
  const std::string disc = Work() + "linux-disc";
  ASSERT_TRUE(fs::is_regular_file(NativePath(disc + "/Albums.dat"))) << disc;
  viewer::TMainForm form(disc);
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.DiscTitle(), DiscTitle);
  EXPECT_EQ(form.windowTitle().toStdString(), DiscTitle);
  ASSERT_EQ(form.cbxAlbums->count(), 3);
  EXPECT_EQ(form.cbxAlbums->itemText(1).toStdString(), "Grüße aus Köln");
  ASSERT_EQ(form.ThumbCount(), 2);
  EXPECT_EQ(form.lblCaption->text().toStdString(), "Caption of p1.jpg");
  EXPECT_EQ(form.FImgView->Bitmap().Width(), 320);

  // The photo of a name outside ASCII opens from the disc as well.
  form.cbxAlbums->setCurrentIndex(1);
  form.cbxAlbumsChange();
  ASSERT_EQ(form.ThumbCount(), 2);
  form.SetCurrentRow(0);
  EXPECT_EQ(form.lblCaption->text().toStdString(), "Caption of Köln am Rhein.jpg");
  EXPECT_TRUE(QTest::qWaitFor([&form] { return form.FImgView->Bitmap().Width() == 320; }, 10000));
}

} // namespace
} // namespace pv
