#include "imaging/edits.h"

#include "imaging/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace pv {

namespace {

// The edits write dst row by row from other rows of src, so they need src intact.
template <typename Edit>
void Apart(const TBitmap32& src, TBitmap32& dst, Edit edit)
{
  if (&src == &dst) {
    const TBitmap32 copy = src;
    edit(copy, dst);
  } else {
    edit(src, dst);
  }
}

}  // namespace

void FlipHorizontal(const TBitmap32& src, TBitmap32& dst)
{
  Apart(src, dst, [](const TBitmap32& s, TBitmap32& d) {
    d.SetSize(s.Width(), s.Height());
    const int w = s.Width();
    ParallelBands(s.Height(), std::int64_t(s.PixelCount()), [&](int first, int last) {
      for (int y = first; y < last; ++y) std::reverse_copy(s.ScanLine(y), s.ScanLine(y) + w, d.ScanLine(y));
    });
  });
}

void FlipVertical(const TBitmap32& src, TBitmap32& dst)
{
  Apart(src, dst, [](const TBitmap32& s, TBitmap32& d) {
    d.SetSize(s.Width(), s.Height());
    const int h = s.Height();
    for (int y = 0; y < h; ++y) std::memcpy(d.ScanLine(y), s.ScanLine(h - 1 - y), std::size_t(s.BytesPerLine()));
  });
}

void RotateQuarter(const TBitmap32& src, TBitmap32& dst, TQuarterTurn turn)
{
  Apart(src, dst, [turn](const TBitmap32& s, TBitmap32& d) {
    const int w = s.Width(), h = s.Height();
    d.SetSize(h, w);
    // Tiles keep both the rows read and the rows written in the cache.
    constexpr int Tile = 64;
    ParallelBands((w + Tile - 1) / Tile, std::int64_t(s.PixelCount()), [&](int first, int last) {
      for (int ty = first * Tile; ty < std::min(last * Tile, w); ty += Tile)  // target rows = source columns
        for (int tx = 0; tx < h; tx += Tile)
          for (int x = ty; x < std::min(ty + Tile, w); ++x) {
            TColor32* out = d.ScanLine(turn == qtLeft ? w - 1 - x : x);
            for (int y = tx; y < std::min(tx + Tile, h); ++y) out[turn == qtLeft ? y : h - 1 - y] = s.Pixel(x, y);
          }
    });
  });
}

void RotateFine(const TBitmap32& src, TBitmap32& dst, double angle)
{
  Apart(src, dst, [angle](const TBitmap32& s, TBitmap32& d) {
    const int w = s.Width(), h = s.Height();
    d.SetSize(w, h);
    const double radians = angle * std::numbers::pi / 180;
    // Inverse mapping in 12-bit fixed point: a target pixel (x, y) reads the source at
    // c + R'(p - c), R' the turn back, c the centre ((W - 1) / 2, (H - 1) / 2).
    const std::int64_t cosA = std::llround(std::cos(radians) * 4096), sinA = std::llround(std::sin(radians) * 4096);
    const std::int64_t cx = std::int64_t(w - 1) * 2048, cy = std::int64_t(h - 1) * 2048;
    constexpr TColor32 Black = 0xFF000000u;
    ParallelBands(h, std::int64_t(s.PixelCount()), [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        const std::int64_t dy = std::int64_t(y) * 4096 - cy;
        // Source position of x = 0; each step in x adds (cos, sin).
        std::int64_t sx = cx + ((-cx * cosA - dy * sinA) >> 12);
        std::int64_t sy = cy + ((-cx * sinA + dy * cosA) >> 12);
        TColor32* out = d.ScanLine(y);
        for (int x = 0; x < w; ++x, sx += cosA, sy += sinA) {
          const std::int64_t ix = (sx + 2048) >> 12, iy = (sy + 2048) >> 12;
          out[x] = (ix >= 0 && ix < w && iy >= 0 && iy < h) ? s.Pixel(int(ix), int(iy)) : Black;
        }
      }
    });
  });
}

TRect CropBounds(const TFloatRect& frame, int width, int height)
{
  if (std::isnan(frame.Left) || std::isnan(frame.Top) || std::isnan(frame.Right) || std::isnan(frame.Bottom))
    return {};
  // A frame dragged up or to the left has its edges swapped.
  const double l = std::min(frame.Left, frame.Right), r = std::max(frame.Left, frame.Right);
  const double t = std::min(frame.Top, frame.Bottom), b = std::max(frame.Top, frame.Bottom);
  // Rounding halves to even, then clipping; clamping in floating point first keeps the
  // conversion to int defined for any frame.
  auto edge = [](double v, int limit) { return int(std::clamp(std::nearbyint(v), 0.0, double(limit))); };
  TRect rect{edge(l, width), edge(t, height), edge(r, width), edge(b, height)};
  return rect.Empty() ? TRect{} : rect;
}

void Crop(const TBitmap32& src, const TRect& r, TBitmap32& dst)
{
  if (r.Empty() || r.Left < 0 || r.Top < 0 || r.Right > src.Width() || r.Bottom > src.Height())
    throw std::invalid_argument("crop rectangle is empty or outside the image");
  Apart(src, dst, [&r](const TBitmap32& s, TBitmap32& d) {
    d.SetSize(r.Width(), r.Height());
    for (int y = r.Top; y < r.Bottom; ++y)
      std::memcpy(d.ScanLine(y - r.Top), s.ScanLine(y) + r.Left, std::size_t(r.Width()) * sizeof(TColor32));
  });
}

} // namespace pv
