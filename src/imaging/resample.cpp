#include "imaging/resample.h"

#include "imaging/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pv {

namespace {

// For each target position, the source positions and weights (multiples of 1/256, summing to 256).
struct TWeightTable {
  std::vector<int> First;   // each target's first tap; one more entry closes the last
  std::vector<int> Source;  // source position of each tap, relative to the rectangle
  std::vector<int> Weight;
};

double Kernel(TStretchFilter filter, double x)
{
  x = std::fabs(x);
  if (filter == sfSpline) {
    if (x < 1) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
    return 0;
  }
  return x < 1 ? 1 - x : 0;
}

// Maps dstLength target pixels onto srcLength source pixels, centres aligned.
TWeightTable BuildWeights(int srcLength, int dstLength, TStretchFilter filter)
{
  TWeightTable t;
  t.First.reserve(std::size_t(dstLength) + 1);
  const double scale = double(srcLength) / dstLength;
  std::vector<double> exact(static_cast<std::size_t>(srcLength));
  for (int i = 0; i < dstLength; ++i) {
    t.First.push_back(int(t.Source.size()));
    const double centre = (i + 0.5) * scale - 0.5;
    if (filter == sfNearest) {
      t.Source.push_back(std::clamp(int(std::floor((i + 0.5) * scale)), 0, srcLength - 1));
      t.Weight.push_back(256);
      continue;
    }
    const double width = (filter == sfLinear2) ? 1.0 : std::max(scale, 1.0);
    const double radius = (filter == sfSpline ? 2.0 : 1.0) * width;
    const int from = int(std::floor(centre - radius)), to = int(std::ceil(centre + radius));
    // Taps past the edges fold onto the edge pixels.
    const int lo = std::clamp(from, 0, srcLength - 1), hi = std::clamp(to, 0, srcLength - 1);
    std::fill(&exact[lo], &exact[hi] + 1, 0.0);
    for (int j = from; j <= to; ++j) exact[std::clamp(j, 0, srcLength - 1)] += Kernel(filter, (j - centre) / width);
    double total = 0;
    for (int s = lo; s <= hi; ++s) total += exact[s];
    // Rounding the running sum rather than each weight keeps every weight in 0..256 and makes
    // them add up to exactly 256, however many taps a wide kernel has.
    double running = 0;
    int previous = 0;
    for (int s = lo; s <= hi; ++s) {
      running += exact[s];
      const int upTo = int(std::lround(running / total * 256));
      if (upTo != previous) {
        t.Source.push_back(s);
        t.Weight.push_back(upTo - previous);
      }
      previous = upTo;
    }
  }
  t.First.push_back(int(t.Source.size()));
  return t;
}

// acc[k] += weight * row[k] over one row's bytes. Weights are at most 256, so each product fits
// 16 bits, which lets the compiler use 16-bit vector multiplies.
void Accumulate(std::uint32_t* __restrict acc, const std::uint8_t* __restrict row, int bytes, std::uint16_t weight)
{
  for (int k = 0; k < bytes; ++k) acc[k] += std::uint16_t(weight * row[k]);
}

}  // namespace

TBitmap32 Resample(const TBitmap32& src, TRect srcRect, int dstWidth, int dstHeight, TStretchFilter filter)
{
  srcRect.Left = std::max(srcRect.Left, 0);
  srcRect.Top = std::max(srcRect.Top, 0);
  srcRect.Right = std::min(srcRect.Right, src.Width());
  srcRect.Bottom = std::min(srcRect.Bottom, src.Height());
  TBitmap32 dst;
  if (srcRect.Empty() || dstWidth <= 0 || dstHeight <= 0) return dst;
  dst.SetSize(dstWidth, dstHeight);

  const TWeightTable columns = BuildWeights(srcRect.Width(), dstWidth, filter);
  const TWeightTable rows = BuildWeights(srcRect.Height(), dstHeight, filter);
  const int rowBytes = srcRect.Width() * 4;

  // Rows first: each target row is a weighted sum of whole source rows, one weight per row, which
  // vectorises well; the columns then only run over the few target rows.
  ParallelBands(dstHeight, std::int64_t(rowBytes) * rows.Source.size() / 4, [&](int first, int last) {
    std::vector<std::uint32_t> acc(static_cast<std::size_t>(rowBytes));
    for (int y = first; y < last; ++y) {
      std::fill(acc.begin(), acc.end(), 0);
      for (int k = rows.First[y]; k < rows.First[y + 1]; ++k) {
        const auto* line = reinterpret_cast<const std::uint8_t*>(src.ScanLine(srcRect.Top + rows.Source[k]) + srcRect.Left);
        Accumulate(acc.data(), line, rowBytes, std::uint16_t(rows.Weight[k]));
      }
      TColor32* out = dst.ScanLine(y);
      for (int x = 0; x < dstWidth; ++x) {
        std::int64_t sum[4] = {0, 0, 0, 0};
        for (int k = columns.First[x]; k < columns.First[x + 1]; ++k) {
          const std::uint32_t* p = &acc[std::size_t(columns.Source[k]) * 4];
          const int w = columns.Weight[k];
          for (int c = 0; c < 4; ++c) sum[c] += std::int64_t(w) * p[c];
        }
        TColor32 pixel = 0;
        for (int c = 0; c < 4; ++c) pixel |= TColor32(std::clamp<std::int64_t>(sum[c] >> 16, 0, 255)) << (8 * c);
        out[x] = pixel;
      }
    }
  });
  return dst;
}

TBitmap32 ShrunkToFit(TBitmap32 picture, int boxWidth, int boxHeight, TStretchFilter filter)
{
  if (picture.Width() <= boxWidth && picture.Height() <= boxHeight) return picture;
  const double scale = std::min(double(boxWidth) / picture.Width(), double(boxHeight) / picture.Height());
  const int width = std::max(1, int(std::lround(picture.Width() * scale)));
  const int height = std::max(1, int(std::lround(picture.Height() * scale)));
  return Resample(picture, {0, 0, picture.Width(), picture.Height()}, width, height, filter);
}

} // namespace pv
