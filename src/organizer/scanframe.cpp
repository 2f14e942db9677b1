/*
 * Decodes the raw lines of a scanner frame into 32-bit pixels. Both public functions first pass
 * the frame description through Usable, because the later divisions and line offsets depend on it.
 * ScanFrameLimit gives the bound for reading, and StoreScanFrame converts the bytes that arrived,
 * sample by sample. Separate colour frames build up in the caller's bitmap, so the same image must
 * be passed for each, with first set on the first.
 */
#include "organizer/scanframe.h"

#include <cstring>

namespace pv {

namespace {

int SamplesPerPixel(const TScanFrame& frame)
{
  return frame.Channels == TScanChannels::Rgb ? 3 : 1;
}

bool Usable(const TScanFrame& frame)
{
  if (frame.Depth != 1 && frame.Depth != 8 && frame.Depth != 16) return false;
  if (frame.PixelsPerLine <= 0 || frame.BytesPerLine <= 0 || frame.Lines < -1) return false;
  // Computed in 64 bits because width times samples times depth can exceed an int. The bits round
  // up to whole bytes: 10 one-bit gray pixels need (10 + 7) / 8 = 2 bytes, so a BytesPerLine of 1
  // is refused while a padded line passes.
  const std::int64_t bits = std::int64_t(frame.PixelsPerLine) * SamplesPerPixel(frame) * frame.Depth;
  if ((bits + 7) / 8 > frame.BytesPerLine) return false;
  return frame.Lines < 0 || std::int64_t(frame.Lines) * frame.PixelsPerLine <= MaxBitmapPixels;
}

// Sample i of a line as an 8-bit level.
std::uint8_t Sample(const unsigned char* line, std::int64_t i, int depth)
{
  switch (depth) {
  // The leftmost pixel sits in the highest bit: sample 10 is in byte 1, shifted down by 5.
  case 1: return (line[i / 8] >> (7 - i % 8)) & 1 ? 0 : 255;  // a set bit is black
  case 8: return line[i];
  default: {
    std::uint16_t value;
    std::memcpy(&value, line + 2 * i, 2);  // the machine's byte order
    return std::uint8_t(value >> 8);
  }
  }
}

} // namespace

std::size_t ScanFrameLimit(const TScanFrame& frame)
{
  if (!Usable(frame)) return 0;
  // Without a known height, the pixel maximum decides how many lines may come.
  const std::int64_t lines = frame.Lines >= 0 ? frame.Lines : MaxBitmapPixels / frame.PixelsPerLine;
  return std::size_t(lines) * std::size_t(frame.BytesPerLine);
}

bool StoreScanFrame(const TScanFrame& frame, std::string_view bytes, bool first, TBitmap32& image,
                    std::string& error)
{
  if (!Usable(frame)) {
    error = "The scanner described its picture in a way this program cannot read.";
    return false;
  }
  // The division drops an incomplete last line: 2500 bytes at 1000 per line give 2 lines.
  std::int64_t lines = std::int64_t(bytes.size()) / frame.BytesPerLine;
  if (frame.Lines >= 0 && frame.Lines < lines) lines = frame.Lines;
  if (lines == 0) {
    error = "The scanner delivered no picture.";
    return false;
  }
  const bool single = frame.Channels == TScanChannels::Gray || frame.Channels == TScanChannels::Rgb;
  // Clearing to opaque black leaves the channels still to come at zero.
  if (first || single) {
    image.SetSize(frame.PixelsPerLine, int(lines));
    image.Clear(ARGB(255, 0, 0, 0));
  } else if (image.Width() != frame.PixelsPerLine || image.Height() != lines) {
    error = "The scanner delivered colour frames of different sizes.";
    return false;
  }
  const int shift = frame.Channels == TScanChannels::Red ? 16 : frame.Channels == TScanChannels::Green ? 8 : 0;
  for (int y = 0; y < image.Height(); ++y) {
    const auto* line = reinterpret_cast<const unsigned char*>(bytes.data()) + std::size_t(y) * frame.BytesPerLine;
    TColor32* out = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      switch (frame.Channels) {
      case TScanChannels::Gray: {
        const std::uint8_t v = Sample(line, x, frame.Depth);
        out[x] = ARGB(255, v, v, v);
        break;
      }
      case TScanChannels::Rgb:
        out[x] = ARGB(255, Sample(line, 3 * std::int64_t(x), frame.Depth),
                      Sample(line, 3 * std::int64_t(x) + 1, frame.Depth),
                      Sample(line, 3 * std::int64_t(x) + 2, frame.Depth));
        break;
      default:
        // Replaces one channel's byte and keeps the rest: with shift 8 and sample 0x99, 0xFF102030
        // becomes 0xFF109930.
        out[x] = (out[x] & ~(TColor32(0xFF) << shift)) | (TColor32(Sample(line, x, frame.Depth)) << shift);
      }
    }
  }
  return true;
}

} // namespace pv
