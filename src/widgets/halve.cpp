/*
 * Shrinks images by repeated halves and keeps the results for later paints. HalvingFor walks down
 * the levels, calling Halve just for those not yet in the list.
 */
#include "widgets/halve.h"

#include <algorithm>

namespace pv {

// Two channels are summed per 32-bit word, 16 bits apart, so none overflows.
QImage Halve(const QImage& source)
{
  const int width = (source.width() + 1) / 2;
  const int height = (source.height() + 1) / 2;
  const int last = source.width() - 1;
  QImage half(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    const auto* row0 = reinterpret_cast<const quint32*>(source.constScanLine(2 * y));
    const auto* row1 = reinterpret_cast<const quint32*>(
        source.constScanLine(std::min(2 * y + 1, source.height() - 1)));
    auto* out = reinterpret_cast<quint32*>(half.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int x0 = 2 * x, x1 = std::min(x0 + 1, last);
      // Each sum starts at 2 so that the division by 4 rounds: 1, 2, 2, 2 gives 9 >> 2 = 2.
      quint32 redBlue = 0x00020002, alphaGreen = 0x00020002;
      for (const quint32 pixel : {row0[x0], row0[x1], row1[x0], row1[x1]}) {
        redBlue += pixel & 0x00FF00FF;
        alphaGreen += (pixel >> 8) & 0x00FF00FF;
      }
      // The masks remove bits shifted down from the upper channel into the lower one.
      out[x] = ((redBlue >> 2) & 0x00FF00FF) | (((alphaGreen >> 2) & 0x00FF00FF) << 8);
    }
  }
  return half;
}

// Scale 0.2 doubles to 0.4 and 0.8, so the second halving is returned. The reference points into
// halvings and ends when that list changes.
const QImage& HalvingFor(const QImage& source, float scale, std::vector<QImage>& halvings)
{
  const QImage* level = &source;
  for (std::size_t i = 0; scale <= 0.5f && level->width() > 1 && level->height() > 1; ++i, scale *= 2) {
    if (i == halvings.size()) halvings.push_back(Halve(*level));
    // Taken by index again, since push_back may have moved the images.
    level = &halvings[i];
  }
  return *level;
}

} // namespace pv
