#pragma once
// The organizer's link to the disc drives: it starts the drive layer and tells the first-run
// defaults which drives there are.
#include "device/scsidevice.h"
#include "settings/prefs.h"

namespace pv {

// Starts the drive layer with the operating system's pass-through preferred. Without an access
// layer the device list stays empty and the organizer works without a writer.
void InitializeDrives(TSCSIDevice& burner);

// The first-run context for the drives of burner (which must outlive it) and defaultBase.
TDefaultsContext DrivesDefaultsContext(TSCSIDevice& burner, const std::string& defaultBase);

} // namespace pv
