#pragma once
// The user's settings. A TPrefs lives for one operation: load, change, save, drop; the store
// itself is the single current copy.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "widgets/imagefit.h"

namespace pv {

struct TToolbarState {
  bool Visible = false;
  int32_t Left = 0;  // below 0: no saved position, the tool bar keeps its designed place
  int32_t Top = 0;
};

class TPrefs {
public:
  std::string CDRDrive;    // drive text such as "E:", empty for none
  std::string WriteSpeed;  // reserved: saved empty, never read
  std::string ScanSource;
  std::string BaseDir;
  int32_t Quality = 0;
  int32_t FileNum = 0;
  std::string LastScan;
  TToolbarState FileToolsState;
  TToolbarState SizeToolsState;
  TToolbarState ModToolsState;
  int32_t AlbumWidth = 0;
  uint8_t ImgState = 0;  // a TImageFit (the whole photo until the user chooses); other values tick no fit action

  TPrefs() { Load(); }
  void Load();
  void Save() const;
};

int32_t ReadFileNum();
void WriteFileNum(int32_t n);
std::string ReadLastScan();
void WriteLastScan(const std::string& day);

// The viewer's fit mode ("Window\Viewer" "ImgState"): the whole photo until the user chooses.
TImageFit ReadViewerFit();
void WriteViewerFit(TImageFit fit);

// Window placement stored under "Window\<window>" ("MainWindow", "CDWindow").
struct TWindowPlacement {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0, State = 0;
};
bool ReadWindowPlacement(const char* window, TWindowPlacement& placement);
void WriteWindowPlacement(const char* window, const TWindowPlacement& placement);

// What a first run needs to know about this machine.
struct TDefaultsContext {
  std::string ProgramFolder;              // the default base folder
  std::vector<std::string> DeviceList;    // device entries of the disc engine
  std::function<bool(int)> CanWriteCDR;   // selects entry i and tells whether it writes CD-R
  std::function<std::vector<std::string>()> ScanSources;  // scanner names, empty when none
};

// Fills the settings that are still empty on a first run, then saves.
void FillDefaultPrefs(const TDefaultsContext& context);

// "E:" from a device entry such as "1:0:0,E: VENDOR PRODUCT 1.00".
std::string DriveTextOf(const std::string& deviceEntry);

} // namespace pv
