#ifdef _WIN32
#include <windows.h>

#include <stdexcept>

#include "device/aspilibrary.h"

namespace pv {

namespace {

// Only from the program's own folder or the system folder: a WNASPI32.DLL lying in the working
// folder (a disc, a download) would otherwise run its code inside the program.
HMODULE LoadQuietly(DWORD Where) {
  try {
    return LoadLibraryExA(AspiLibraryName, nullptr, Where);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

bool LoadASPILibrary(void*& Library, TSupportInfoEntry& SupportInfo, TSendRequestEntry& SendRequest) {
  // No "cannot find file" boxes while probing for the library.
  const UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadQuietly(LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  if (!module) module = LoadQuietly(LOAD_LIBRARY_SEARCH_SYSTEM32);
  bool loaded = false;
  if (reinterpret_cast<uintptr_t>(module) > 31) {
    ASPILayerName = AspiLibraryName;
    const auto info = GetProcAddress(module, "GetASPI32SupportInfo");
    const auto send = GetProcAddress(module, "SendASPI32Command");
    if (!info || !send) {
      FreeLibrary(module);
      SetErrorMode(previousMode);
      throw std::runtime_error("WNASPI32.DLL lacks an ASPI entry");
    }
    Library = module;
    SupportInfo = reinterpret_cast<TSupportInfoEntry>(info);
    SendRequest = reinterpret_cast<TSendRequestEntry>(send);
    loaded = true;
  }
  SetErrorMode(previousMode);
  return loaded;
}

bool FreeASPILibrary(void* Library) { return FreeLibrary(static_cast<HMODULE>(Library)) != 0; }

} // namespace pv

#endif
