#include "emulator/emulatedsetting.h"

#include <cstdlib>

#include "emulator/emulateddrive.h"

namespace pv {

void UseEmulatedDrivesFromEnvironment() {
  if (const char* setting = std::getenv("PICTORVALE_EMULATED_DRIVE")) InstallPassThrough(CreateEmulatedPassThrough(setting));
}

} // namespace pv
