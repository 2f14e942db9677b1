#pragma once
// The transports are process-wide: a test that loaded them leaves them as a new process has them.
#include "device/aspiloader.h"
#include "device/passthrough.h"
#include "device/ptemulation.h"

namespace pv {

inline void ResetTransports()
{
  SptiShutdown();
  ASPILoaded = false;
  SendRequestEntry = nullptr;
  SupportInfoEntry = nullptr;
  ASPILayerName.clear();
  ReleaseAfterCommand = false;
  SetPassThrough(nullptr);
}

} // namespace pv
