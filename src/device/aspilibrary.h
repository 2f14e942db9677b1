#pragma once
// An installed ASPI manager library. Only Windows has one; elsewhere nothing loads.

#include "device/aspiloader.h"

namespace pv {

inline constexpr const char* AspiLibraryName = "WNASPI32.DLL";

// Loads the library and takes its two entries. True when both were found; throws when the
// library loaded without one of them (the library is then freed again).
bool LoadASPILibrary(void*& Library, TSupportInfoEntry& SupportInfo, TSendRequestEntry& SendRequest);
bool FreeASPILibrary(void* Library);

} // namespace pv
