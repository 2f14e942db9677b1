/*
 * Formats sizes in whole units: 1048576 gives "1024KB", 1048577 gives "1MB".
 */
#include "organizer/sizetext.h"

namespace pv {

std::string SizeText(uint32_t bytes)
{
  constexpr uint32_t MiB = 1048576;
  return bytes <= MiB ? std::to_string(bytes / 1024) + "KB" : std::to_string(bytes / MiB) + "MB";
}

} // namespace pv
