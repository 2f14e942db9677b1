#pragma once
// What the viewer program needs beside it to start from the disc. The Windows viewer is built
// against Qt's DLLs: they and the C++ runtime lie beside it in "Resources", Qt's plugins in
// folders of their own there, and all of them go onto the disc with it. The Linux viewer takes
// Qt from the system it runs on, so it has none.
#include <cstdint>
#include <string>
#include <vector>

namespace pv {

struct TViewerCompanion {
  std::string DiscFolder;  // "\" or "\platforms"
  std::string Source;
};

// For a viewer ending in ".exe": the DLLs beside it, then those of each plugin folder, each
// group in name order. Nothing for any other viewer.
std::vector<TViewerCompanion> ViewerCompanions(const std::string& viewerFile);

// Their sectors, each file rounded up.
int64_t ViewerCompanionSectors(const std::string& viewerFile);

} // namespace pv
