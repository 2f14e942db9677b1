#pragma once
// The operating system's pass-through (SG_IO on Linux, DeviceIoControl on Windows).

#include <memory>

#include "burner/passthrough.h"

std::unique_ptr<TPassThrough> CreateOSPassThrough();
