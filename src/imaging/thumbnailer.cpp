/*
 * Turns a photo into a thumbnail by painting layers in a fixed order: transparent background,
 * blurred shadow, opaque backing, resampled photo, bevel. The box, the source rectangle and the
 * target rectangle are settled first, and the layers after the background are placed by that
 * target rectangle. The order matters: the backing hides the shadow under the photo, and the bevel
 * tints photo pixels that are already in place.
 */
#include "imaging/thumbnailer.h"

#include "imaging/convolve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace pv {

namespace {

// Source-over per channel: (a * colour + (255 - a) * old) / 255.
TColor32 BlendOver(TColor32 colour, TColor32 old)
{
  // With alpha 153, a channel of 200 over 100 gives (153 * 200 + 102 * 100) / 255 = 160. An opaque
  // old pixel stays opaque, since a + (255 - a) = 255.
  const unsigned a = AlphaComponent(colour);
  auto mix = [a](unsigned c, unsigned o) { return std::uint8_t((a * c + (255 - a) * o) / 255); };
  return ARGB(std::uint8_t(a + (255 - a) * AlphaComponent(old) / 255), mix(RedComponent(colour), RedComponent(old)),
              mix(GreenComponent(colour), GreenComponent(old)), mix(BlueComponent(colour), BlueComponent(old)));
}

// Both ends are inclusive; a range that is reversed or lies wholly off the bitmap draws nothing.
void BlendLine(TBitmap32& bitmap, int x0, int x1, int y0, int y1, TColor32 colour)
{
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, bitmap.Width() - 1);
  y1 = std::min(y1, bitmap.Height() - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) bitmap.SetPixel(x, y, BlendOver(colour, bitmap.Pixel(x, y)));
}

}  // namespace

void DrawBevel(TBitmap32& bitmap, int left, int top, int right, int bottom, int bevelWidth, int contrast,
               TColor lightColor, TColor darkColor)
{
  if (left >= right || bottom <= top || left >= bitmap.Width() || bitmap.Height() <= top || right <= 0 ||
      bottom <= 0 || contrast == 0)
    return;
  const int c = std::abs(contrast);
  // The light colour gets about twice the alpha of the dark one: contrast 30 gives 153 and 76. At
  // contrast 50 the product is already 256, which would wrap to 0 in a byte without the cap.
  const auto strong = std::uint8_t(std::min(255, c * 512 / 100));
  const auto weak = std::uint8_t(std::min(255, c * 255 / 100));
  const TColor32 topLeft = contrast > 0 ? Color32(lightColor, strong) : Color32(darkColor, weak);
  const TColor32 bottomRight = contrast > 0 ? Color32(darkColor, weak) : Color32(lightColor, strong);
  for (int i = 0; i < bevelWidth; ++i) {
    BlendLine(bitmap, left + i, right - i - 1, top + i, top + i, topLeft);
    BlendLine(bitmap, left + i, right - i - 1, bottom - i - 1, bottom - i - 1, bottomRight);
    // The vertical lines start and end one pixel inside the horizontal ones, so no corner is
    // blended twice.
    BlendLine(bitmap, left + i, left + i, top + i + 1, bottom - i - 2, topLeft);
    BlendLine(bitmap, right - i - 1, right - i - 1, top + i + 1, bottom - i - 2, bottomRight);
  }
}

bool TThumbnailer::MakeThumbnail(const TBitmap32& source, TBitmap32& dest) const
{
  if (source.Empty()) throw std::invalid_argument("cannot make a thumbnail of an empty image");
  if (Width <= 0 || Height <= 0) throw std::invalid_argument("thumbnail box has no area");
  const std::int64_t srcW = source.Width(), srcH = source.Height();
  int w = Width, h = Height;
  if (AutoOrientation && ((srcW < srcH && h < w) || (srcW > srcH && w < h))) std::swap(w, h);
  const int o = ShadowOffset;
  dest.SetSize(w + o, h + o);

  const float scaleX = float(srcW) / float(w), scaleY = float(srcH) / float(h);
  // No side is ever below one pixel, however long and thin the photo.
  int fitW, fitH;
  // The side with the larger scale fills the box. A 3000 x 2000 photo in a 120 x 90 box has scales
  // 25 and 22.2, so it becomes 120 wide and 120 * 2000 / 3000 = 80 high.
  if (scaleX > scaleY) {
    fitW = w;
    fitH = std::max(1, int(w * srcH / srcW));
  } else {
    fitH = h;
    fitW = std::max(1, int(h * srcW / srcH));
  }

  TRect src{0, 0, int(srcW), int(srcH)};
  if (Mode == tmCrop) {
    if (scaleX >= scaleY) {
      // A 3000 x 2000 photo for a 120 x 90 box keeps 120 * 2000 / 90 = 2666 columns, from 167 up
      // to but not including 2833.
      const int t = std::max<int>(1, int(w * srcH / h));
      src.Left = (int(srcW) - t) / 2;
      src.Right = src.Left + t;
    } else {
      const int t = std::max<int>(1, int(h * srcW / w));
      src.Top = (int(srcH) - t) / 2;
      src.Bottom = src.Top + t;
    }
  }

  TRect dst{0, 0, w, h};
  if (Mode == tmCenter) {
    dst = {(w - fitW) / 2, (h - fitH) / 2, 0, 0};
    dst.Right = dst.Left + fitW;
    dst.Bottom = dst.Top + fitH;
  } else if (Mode == tmClip) {
    dst = {0, 0, fitW, fitH};
    dest.SetSize(fitW + o, fitH + o);
  }

  // Pixels are written, not blended: the margin stays transparent background.
  dest.FillRect({0, 0, w + o, h + o}, Color32(Color, 0));

  if (o != 0) {
    TBitmap32 shadow(dst.Width() + 2 * o, dst.Height() + 2 * o);
    shadow.Clear(Color32(Color));
    shadow.FillRect({o, o, shadow.Width() - o, shadow.Height() - o}, Color32(ShadowColor));
    std::array<std::int32_t, 25> box;
    box.fill(1);
    Convolve5x5(box, 25, shadow);
    // With offset 8, r is 3, so the solid shadow starts 8 - 3 = 5 pixels right of and below the
    // photo's corner. The 5 x 5 blur reaches 2 pixels further, 7 in all, which stays within the
    // 8-pixel margin.
    const int r = int(std::lround(o / 3.0));
    dest.Draw(dst.Left - r, dst.Top - r, shadow);
  }

  // Without this backing, translucent photo pixels would blend with the shadow instead of the
  // background colour.
  dest.FillRect(dst, Color32(Color));
  const TBitmap32 scaled = Resample(source, src, dst.Width(), dst.Height(), StretchFilter);
  for (int y = 0; y < scaled.Height(); ++y) {
    const int row = dst.Top + y;
    if (row < 0 || row >= dest.Height()) continue;
    for (int x = 0; x < scaled.Width(); ++x) {
      const int col = dst.Left + x;
      if (col < 0 || col >= dest.Width()) continue;
      const TColor32 s = scaled.Pixel(x, y), b = dest.Pixel(col, row);
      switch (DrawMode) {
      case dmOpaque:
        dest.SetPixel(col, row, s);
        break;
      case dmBlend:
        dest.SetPixel(col, row, BlendOver(s, b));
        break;
      case dmCustom:
        // With no callback set, the background pixel stays.
        if (OnPixelCombine) dest.SetPixel(col, row, OnPixelCombine(s, b));
        break;
      }
    }
  }

  if (BevelWidth > 0 && BevelContrast != 0)
    DrawBevel(dest, dst.Left, dst.Top, dst.Right, dst.Bottom, BevelWidth, BevelContrast, BevelColorLight,
              BevelColorDark);
  return true;
}

} // namespace pv
