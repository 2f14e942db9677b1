#include "imaging/tonetable.h"

#include "imaging/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pv {

TToneTable IdentityToneTable()
{
  TToneTable t;
  for (int i = 0; i < 256; ++i) t[std::size_t(i)] = std::uint8_t(i);
  return t;
}

TToneTable BuildToneTable(std::int8_t brightness, std::int8_t contrast, std::int8_t gamma, std::uint8_t inputLow,
                          std::uint8_t inputMid, std::uint8_t inputHigh, std::uint8_t outputLow,
                          std::uint8_t outputHigh)
{
  // Quantities are stored in single precision, but each expression is evaluated in double
  // precision: halves such as 0.3f * 255 then round the way the levels are defined.
  const float b = float(brightness / 100.0), c = float(contrast / 100.0);
  const float g = float(std::pow(10.0, gamma / 200.0));
  const float lo = float(inputLow / 255.0), mid = float(inputMid / 255.0), hi = float(inputHigh / 255.0);
  const float outLo = float(outputLow / 255.0), outHi = float(outputHigh / 255.0);
  TToneTable table;
  for (int i = 0; i < 256; ++i) {
    const float x = float(i / 255.0);
    float r;
    if (x < lo) {
      r = 0;  // below and above the input range: not limited to the output range
    } else if (x > hi) {
      r = 1;
    } else {
      // Levels given out of order would divide by zero or raise a negative base to a power;
      // such t are kept within 0..1.
      float t;
      if (x < mid)
        t = float((double(x) - lo) / 2 / (double(mid) - lo));
      else
        t = hi > mid ? float((double(x) - mid) / 2 / (double(hi) - mid) + 0.5) : 0.5f;
      t = std::clamp(t, 0.0f, 1.0f);
      const float v = t == 0 ? 0.0f : float(std::pow(double(t), double(g)));
      r = float((1.0 + c) * (double(v) - 0.5) + 0.5 + b);
      if (r < outLo)
        r = outLo;
      else if (r > outHi)
        r = outHi;
    }
    table[std::size_t(i)] = std::uint8_t(std::nearbyint(double(r) * 255));
  }
  return table;
}

void ApplyToneTable(const TToneTable& table, const TBitmap32& source, TBitmap32& dest)
{
  // Two lookups a pixel instead of three: green and blue together through a 64K table.
  std::vector<std::uint16_t> greenBlue(65536);
  for (std::size_t i = 0; i < greenBlue.size(); ++i) greenBlue[i] = std::uint16_t(table[i >> 8] << 8 | table[i & 0xFF]);
  std::array<TColor32, 256> redAlpha;
  for (std::size_t i = 0; i < 256; ++i) redAlpha[i] = 0xFF000000u | TColor32(table[i]) << 16;

  dest.SetSize(source.Width(), source.Height());
  const int width = source.Width();
  ParallelBands(source.Height(), std::int64_t(source.PixelCount()), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const TColor32* in = source.ScanLine(y);
      TColor32* out = dest.ScanLine(y);
      for (int x = 0; x < width; ++x) out[x] = redAlpha[(in[x] >> 16) & 0xFF] | greenBlue[in[x] & 0xFFFF];
    }
  });
}

} // namespace pv
