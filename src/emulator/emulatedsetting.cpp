#include "emulator/emulatedsetting.h"

#include "emulator/emulateddrive.h"
#include "platform/arguments.h"

namespace pv {

void UseEmulatedDrivesFromEnvironment() {
  if (const auto setting = EnvironmentVariable("PICTORVALE_EMULATED_DRIVE")) InstallPassThrough(CreateEmulatedPassThrough(*setting));
}

} // namespace pv
