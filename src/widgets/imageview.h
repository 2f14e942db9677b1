#pragma once
// The zoomable, scrollable photo view. It paints its own TBitmap32 straight from the bitmap's
// memory; an image smaller than the view is centred, a larger one scrolls.
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>

#include "imaging/bitmap32.h"
#include "settings/imagefit.h"

namespace pv {

// Smallest scale the view accepts; smaller requests are raised to it.
inline constexpr float MinViewScale = 0.001f;

class TImageView : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit TImageView(QWidget* parent = nullptr);

  // The displayed bitmap. Whoever changes its pixels or size calls BitmapChanged afterwards.
  TBitmap32& Bitmap() { return FBitmap; }
  const TBitmap32& Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap32 bitmap);
  void BitmapChanged();

  // The QImage the view paints from; it shares Bitmap()'s pixels.
  const QImage& Image() const { return FImage; }

  // 1.0 shows one bitmap pixel per screen pixel.
  float Scale() const { return FScale; }
  void SetScale(float scale);

  // The fit is applied at once and again whenever the bitmap or the view's size changes;
  // a value other than the three fit modes leaves the scale alone.
  TImageFit ImageFit() const { return FImageFit; }
  void SetImageFit(TImageFit fit);
  void ApplyImageFit();

  // Where the scaled bitmap lies, in viewport coordinates.
  QRectF ImageRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  QSize ScaledSize() const;
  void UpdateScrollBars();
  const QImage& SourceFor(float scale);

  TBitmap32 FBitmap;
  QImage FImage;
  // Halvings of FImage made on demand: painting a shrunken photo samples the level at most
  // twice its displayed size instead of rescaling the whole photo on every paint.
  std::vector<QImage> FHalvings;
  float FScale = 1.0f;
  TImageFit FImageFit = ifOriginalSize;
};

} // namespace pv
