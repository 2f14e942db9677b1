#pragma once
// Chooses the transport behind the send entry: the internal pass-through emulation
// ("PTASPI32") or, on Windows, an installed ASPI manager library ("WNASPI32.DLL").

#include <atomic>
#include <cstdint>
#include <string>

#include "device/passthrough.h"

namespace pv {

using TSupportInfoEntry = uint32_t (*)();
using TSendRequestEntry = uint32_t (*)(void* Request);

extern bool ASPILoaded;
extern void* ASPILibrary;
extern std::string ASPILayerName;
extern TSupportInfoEntry SupportInfoEntry;
extern TSendRequestEntry SendRequestEntry;
extern bool PreferInternal;

bool LoadASPI(bool PreferInternalLayer);
bool UnloadASPI();
bool ReloadASPI();

// The two drive queries of the device layer.
TDriveHandle OpenDrive(char Letter);
bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address);
void CloseDrive(TDriveHandle Handle);

} // namespace pv
