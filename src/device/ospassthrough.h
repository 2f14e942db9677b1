#pragma once
// The operating system's pass-through (SG_IO on Linux, DeviceIoControl on Windows).

#include <memory>

#include "device/passthrough.h"

namespace pv {

std::unique_ptr<TPassThrough> CreateOSPassThrough();

} // namespace pv
