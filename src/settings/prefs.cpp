/*
 * Moves the settings between the store and a TPrefs, and offers small read and write functions for
 * values needed on their own. Each function opens the store afresh and selects a group before
 * using its keys, so the same key name, such as "ImgState" or "Left", can serve several windows.
 * The writing functions end with sync, which pushes the values out before they return.
 * FillDefaultPrefs builds on TPrefs: load, fill the gaps, save.
 */
#include "settings/prefs.h"

#include "settings/store.h"

namespace pv {

namespace {

constexpr const char* PrefsKey = "Prefs";
constexpr const char* MainWindowKey = "Window/MainWindow";
constexpr const char* ViewerKey = "Window/Viewer";
// "CD-R/RW" holds a slash, which the INI store takes as a group separator; it still reads
// back as the same single value.
constexpr const char* DriveValue = "CD-R/RW";

// Pairs a store group with the TPrefs member it belongs to, so Load and Save run over one table
// and cannot disagree about keys. A further tool bar needs one more row.
struct TToolbarKey {
  const char* Key;
  TToolbarState TPrefs::*State;
};
constexpr TToolbarKey ToolbarKeys[] = {
    {"Window/MainWindow/Toolbars/FileTools", &TPrefs::FileToolsState},
    {"Window/MainWindow/Toolbars/SizeTools", &TPrefs::SizeToolsState},
    {"Window/MainWindow/Toolbars/ModTools", &TPrefs::ModToolsState},
};

} // namespace

void TPrefs::Load()
{
  auto settings = OpenSettings();
  settings->beginGroup(PrefsKey);
  CDRDrive = ReadString(*settings, DriveValue);
  ScanSource = ReadString(*settings, "Scansource");
  BaseDir = ReadString(*settings, "BaseDir");
  // The number after a key is the value used when the key is missing, so a first run gets quality
  // 100 and counter 0.
  Quality = ReadInt(*settings, "Quality", 100);
  FileNum = ReadInt(*settings, "Filenum", 0);
  LastScan = ReadString(*settings, "LastScan");
  settings->endGroup();

  settings->beginGroup(MainWindowKey);
  AlbumWidth = ReadInt(*settings, "AlbumWidth", 185);
  // The cast keeps the low eight bits: a stored -1 becomes 255, and 256 becomes 0.
  ImgState = static_cast<uint8_t>(ReadInt(*settings, "ImgState", ifFitWindow));
  settings->endGroup();

  for (const auto& toolbar : ToolbarKeys) {
    // One beginGroup opens the whole slash-separated path, and one endGroup closes it again.
    settings->beginGroup(toolbar.Key);
    TToolbarState& state = this->*toolbar.State;
    state.Visible = ReadInt(*settings, "Visible", 1) != 0;
    // Without a saved position -1 marks the tool bar as unplaced; Visible defaults to 1, so it is
    // shown at first.
    state.Left = ReadInt(*settings, "Left", -1);
    state.Top = ReadInt(*settings, "Top", -1);
    settings->endGroup();
  }
}

void TPrefs::Save() const
{
  auto settings = OpenSettings();
  settings->beginGroup(PrefsKey);
  WriteString(*settings, DriveValue, CDRDrive);
  WriteString(*settings, "WriteSpeed", WriteSpeed);
  WriteString(*settings, "Scansource", ScanSource);
  WriteString(*settings, "BaseDir", BaseDir);
  WriteInt(*settings, "Quality", Quality);
  WriteInt(*settings, "Filenum", FileNum);
  WriteString(*settings, "LastScan", LastScan);
  settings->endGroup();

  settings->beginGroup(MainWindowKey);
  WriteInt(*settings, "AlbumWidth", AlbumWidth);
  WriteInt(*settings, "ImgState", ImgState);
  settings->endGroup();

  for (const auto& toolbar : ToolbarKeys) {
    settings->beginGroup(toolbar.Key);
    const TToolbarState& state = this->*toolbar.State;
    WriteInt(*settings, "Visible", state.Visible ? 1 : 0);
    WriteInt(*settings, "Left", state.Left);
    WriteInt(*settings, "Top", state.Top);
    settings->endGroup();
  }
  settings->sync();
}

int32_t ReadFileNum()
{
  auto settings = OpenSettings();
  settings->beginGroup(PrefsKey);
  return ReadInt(*settings, "Filenum", 0);
}

// Writes this one key and leaves the others alone. A TPrefs loaded before this call and saved
// after it puts its own older FileNum back, so do not hold one across it.
void WriteFileNum(int32_t n)
{
  auto settings = OpenSettings();
  settings->beginGroup(PrefsKey);
  WriteInt(*settings, "Filenum", n);
  settings->endGroup();
  settings->sync();
}

std::string ReadLastScan()
{
  auto settings = OpenSettings();
  settings->beginGroup(PrefsKey);
  return ReadString(*settings, "LastScan");
}

void WriteLastScan(const std::string& day)
{
  auto settings = OpenSettings();
  settings->beginGroup(PrefsKey);
  WriteString(*settings, "LastScan", day);
  settings->endGroup();
  settings->sync();
}

TImageFit ReadViewerFit()
{
  auto settings = OpenSettings();
  settings->beginGroup(ViewerKey);
  return static_cast<TImageFit>(ReadInt(*settings, "ImgState", ifFitWindow));
}

void WriteViewerFit(TImageFit fit)
{
  auto settings = OpenSettings();
  settings->beginGroup(ViewerKey);
  WriteInt(*settings, "ImgState", fit);
  settings->endGroup();
  settings->sync();
}

bool ReadWindowPlacement(const char* window, TWindowPlacement& placement)
{
  auto settings = OpenSettings();
  settings->beginGroup(QString("Window/") + window);
  // "Width" stands for the whole record, since WriteWindowPlacement stores all five values
  // together. Without it placement stays as the caller set it.
  if (!settings->contains("Width")) return false;
  // The caller's present value is the default, so a single missing key leaves that field
  // unchanged.
  placement.Left = ReadInt(*settings, "Left", placement.Left);
  placement.Top = ReadInt(*settings, "Top", placement.Top);
  placement.Width = ReadInt(*settings, "Width", placement.Width);
  placement.Height = ReadInt(*settings, "Height", placement.Height);
  placement.State = ReadInt(*settings, "State", placement.State);
  return true;
}

void WriteWindowPlacement(const char* window, const TWindowPlacement& placement)
{
  auto settings = OpenSettings();
  settings->beginGroup(QString("Window/") + window);
  WriteInt(*settings, "Left", placement.Left);
  WriteInt(*settings, "Top", placement.Top);
  WriteInt(*settings, "Width", placement.Width);
  WriteInt(*settings, "Height", placement.Height);
  WriteInt(*settings, "State", placement.State);
  settings->endGroup();
  settings->sync();
}

std::string DriveTextOf(const std::string& deviceEntry)
{
  // In "1:0:0,E: VENDOR" the address and comma take positions 0 to 5, and "E:" positions 6 and 7.
  // An entry shorter than 8 characters gives an empty text.
  return deviceEntry.size() >= 8 ? deviceEntry.substr(6, 2) : std::string();
}

void FillDefaultPrefs(const TDefaultsContext& context)
{
  // The constructor has already loaded the store, so the tests for empty below see the saved
  // values and keep them.
  TPrefs prefs;
  if (prefs.BaseDir.empty()) prefs.BaseDir = context.ProgramFolder;
  if (prefs.CDRDrive.empty() && context.CanWriteCDR) {
    for (size_t i = 0; i < context.DeviceList.size(); ++i) {
      // The search ends at the first writer. As the callback also selects the entry it is asked
      // about, that drive is left selected.
      if (context.CanWriteCDR(static_cast<int>(i))) {
        prefs.CDRDrive = DriveTextOf(context.DeviceList[i]);
        break;
      }
    }
  }
  if (prefs.ScanSource.empty() && context.ScanSources) {
    // The scanners are listed only when no source is stored; the first name becomes the default,
    // and an empty list leaves the setting empty.
    const auto sources = context.ScanSources();
    if (!sources.empty()) prefs.ScanSource = sources.front();
  }
  prefs.Save();
}

} // namespace pv
