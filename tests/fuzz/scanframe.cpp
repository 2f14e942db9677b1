// Frames from a scanner: the description and the bytes both come from the device.
#include <cstdint>
#include <cstring>

#include "organizer/scanframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Twelve bytes fill the six 16-bit fields; what follows is the frame's data, which may be empty.
  if (size < 12) return 0;
  uint16_t fields[6];
  std::memcpy(fields, data, sizeof fields);
  pv::TScanFrame frame;
  frame.Channels = static_cast<pv::TScanChannels>(fields[0] % 5);
  frame.BytesPerLine = fields[1];
  frame.PixelsPerLine = fields[2];
  // Gives -1 to 65534, so a negative and a zero line count are both tried.
  frame.Lines = int(fields[3]) - 1;
  frame.Depth = fields[4] % 17;
  const bool first = fields[5] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 12, size - 12);
  pv::TBitmap32 image;
  std::string error;
  (void)pv::ScanFrameLimit(frame);
  // A later frame needs an earlier one, so the same bytes go in as the first frame beforehand.
  if (!first) pv::StoreScanFrame(frame, bytes, true, image, error);
  pv::StoreScanFrame(frame, bytes, first, image, error);
  return 0;
}
