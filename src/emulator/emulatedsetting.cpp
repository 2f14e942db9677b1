#include "emulator/emulatedsetting.h"

#include <cstdio>
#include <string>
#include <vector>

#include "emulator/emulateddrive.h"
#include "platform/arguments.h"

namespace pv {

void UseEmulatedDrivesFromEnvironment() {
  const auto setting = EnvironmentVariable("PICTORVALE_EMULATED_DRIVE");
  if (!setting) return;
  std::vector<std::string> problems;
  InstallPassThrough(CreateEmulatedPassThrough(*setting, &problems));
  // Without this line a mistyped setting would only show as a drive that is not there.
  for (const std::string& problem : problems) std::fprintf(stderr, "PICTORVALE_EMULATED_DRIVE: %s\n", problem.c_str());
}

} // namespace pv
