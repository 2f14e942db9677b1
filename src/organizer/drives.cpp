/*
 * Hands the disc drives to the first-run defaults as a device list and a callback that asks about
 * one drive at a time.
 */
#include "organizer/drives.h"

namespace pv {

void InitializeDrives(TSCSIDevice& burner)
{
  burner.InitializeASPI(true);
}

TDefaultsContext DrivesDefaultsContext(TSCSIDevice& burner, const std::string& defaultBase)
{
  TDefaultsContext context;
  context.ProgramFolder = defaultBase;
  context.DeviceList = burner.DeviceList;
  // Capabilities is read only after selecting the drive, which stays selected afterwards.
  context.CanWriteCDR = [&burner](int index) {
    burner.SelectDevice(burner.DeviceList.at(index));
    return (burner.Capabilities & capWriteCDR) != 0;
  };
  return context;
}

} // namespace pv
