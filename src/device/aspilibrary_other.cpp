#ifndef _WIN32
#include "device/aspilibrary.h"

namespace pv {

// ASPI manager libraries exist only on Windows.
bool LoadASPILibrary(void*&, TSupportInfoEntry&, TSendRequestEntry&) { return false; }
bool FreeASPILibrary(void*) { return true; }

} // namespace pv

#endif
