#pragma once
// Emulated recorders in place of the real drives, for trying the programs without one.

namespace pv {

// When PICTORVALE_EMULATED_DRIVE is set, installs the recorders it names as the program's
// pass-through (see CreateEmulatedPassThrough). Each program that uses drives calls it once at start.
void UseEmulatedDrivesFromEnvironment();

} // namespace pv
