/*
 * Selects the layer that carries the requests and publishes it in the globals below. LoadASPI
 * tries the internal layer first if asked to, then an installed library, then the internal layer
 * as the last resort. ReloadASPI drops the current layer according to its name and loads again
 * with the last preference.
 */
#include "device/aspiloader.h"

#include "device/aspilibrary.h"
#include "device/ptemulation.h"

namespace pv {

bool ASPILoaded = false;
void* ASPILibrary = nullptr;
std::string ASPILayerName;
TSupportInfoEntry SupportInfoEntry = nullptr;
TSendRequestEntry SendRequestEntry = nullptr;
bool PreferInternal = false;

namespace {

const char* const InternalLayerName = "PTASPI32";

bool UseInternal() {
  if (SptiInitialize() == 0) return false;
  SupportInfoEntry = SptiSupportInfo;
  SendRequestEntry = SptiSendRequest;
  ASPILoaded = true;
  ASPILayerName = InternalLayerName;
  return true;
}

// Frees the library and the emulation's drive handles when the program ends.
struct TLayerCleanup {
  // ASPILayerName is defined earlier in this file, so it is destroyed after this object and can
  // still be cleared here.
  ~TLayerCleanup() {
    if (ASPILoaded && ASPILibrary) {
      FreeASPILibrary(ASPILibrary);
      ASPILibrary = nullptr;
      ASPILayerName.clear();
    }
    if (SptiReady) SptiShutdown();
  }
} LayerCleanup;

}  // namespace

bool LoadASPI(bool PreferInternalLayer) {
  if (PreferInternalLayer) UseInternal();
  // A layer that is already loaded is kept, so no library is loaded over it.
  if (!ASPILoaded) {
    if (LoadASPILibrary(ASPILibrary, SupportInfoEntry, SendRequestEntry)) {
      ASPILayerName = AspiLibraryName;
      ASPILoaded = true;
    }
    if (!ASPILoaded) UseInternal();
  }
  if (ASPILoaded) SupportInfoEntry();
  PreferInternal = PreferInternalLayer;
  return ASPILoaded;
}

bool UnloadASPI() {
  ASPILoaded = false;
  // The internal layer has no library handle, which counts as freed.
  if (!ASPILibrary) return true;
  const bool freed = FreeASPILibrary(ASPILibrary);
  ASPILibrary = nullptr;
  return freed;
}

bool ReloadASPI() {
  if (ASPILayerName != InternalLayerName) {
    UnloadASPI();
  } else {
    ASPILoaded = false;
    SptiShutdown();
  }
  LoadASPI(PreferInternal);
  return true;
}

TDriveHandle OpenDrive(char Letter) { return PassThrough().OpenDrive(Letter); }

bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) {
  return PassThrough().QueryDriveAddress(Handle, Address);
}

void CloseDrive(TDriveHandle Handle) { PassThrough().CloseDrive(Handle); }

} // namespace pv
