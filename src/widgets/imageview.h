#pragma once
// The zoomable, scrollable photo view. It paints its own TBitmap32 straight from the bitmap's
// memory; an image smaller than the view is centred, a larger one scrolls. On top lies an
// optional crop frame in bitmap pixels, which the user moves by dragging inside it and resizes
// by dragging its edges or corners.
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>

#include "imaging/bitmap32.h"
#include "imaging/edits.h"
#include "widgets/imagefit.h"

namespace pv {

// Smallest scale the view accepts; smaller requests are raised to it.
inline constexpr float MinViewScale = 0.001f;
// How long the view's size must stay the same before the fit follows it.
inline constexpr int FitSettleMs = 150;

class TImageView : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit TImageView(QWidget* parent = nullptr);

  // The displayed bitmap. Whoever changes its pixels or size calls BitmapChanged afterwards.
  TBitmap32& Bitmap() { return FBitmap; }
  const TBitmap32& Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap32 bitmap);
  void BitmapChanged();
  // Shows bitmap, with its halvings made ahead (see HalvingFor), and returns the bitmap shown
  // before, whose buffer may serve again.
  TBitmap32 ExchangeBitmap(TBitmap32 bitmap, std::vector<QImage> halvings = {});

  // The QImage the view paints from; it shares Bitmap()'s pixels.
  const QImage& Image() const { return FImage; }

  // 1.0 shows one bitmap pixel per screen pixel.
  float Scale() const { return FScale; }
  void SetScale(float scale);

  // The fit is applied at once, again whenever the bitmap changes, and once the view's size
  // has settled after a resize (not on every step of a splitter drag); a value other than the
  // three fit modes leaves the scale alone.
  TImageFit ImageFit() const { return FImageFit; }
  void SetImageFit(TImageFit fit);
  void ApplyImageFit();
  // The room a fitted side has: inside the frame, less the other side's scroll bar, so that bar
  // appearing for a long picture never forces a scroll bar along the fitted side.
  QSize FitArea() const;

  // An image smaller than the view is centred in it (the default) or kept at its top left.
  bool Centered() const { return FCentered; }
  void SetCentered(bool centered);

  // Where the scaled bitmap lies, in viewport coordinates.
  QRectF ImageRect() const;
  // The bitmap pixel under a viewport position (rounded down; may lie outside the bitmap).
  QPoint BitmapPoint(QPointF viewportPos) const;
  // Scrolls the picture by dx, dy screen pixels, as far as the scroll bars reach.
  void ScrollBy(int dx, int dy);

  // The crop frame, kept as the user left it: right may lie left of left, bottom above top.
  const TFloatRect& CropFrame() const { return FCropFrame; }
  void SetCropFrame(const TFloatRect& frame);
  bool CropVisible() const { return FCropVisible; }
  void SetCropVisible(bool visible);

signals:
  // The crop frame moved, changed its size or was shown or hidden.
  void CropFrameChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // Which parts of the frame a drag moves: one bit per edge; all four move the whole frame.
  enum TFrameEdge { feNone = 0, feLeft = 1, feTop = 2, feRight = 4, feBottom = 8, feAll = 15 };
  QSize ScaledSize() const;
  void UpdateScrollBars();
  QRectF CropFrameOnScreen() const;
  int FrameEdgesAt(QPointF viewportPos) const;
  void PaintCropFrame(QPainter& painter) const;

  TBitmap32 FBitmap;
  QImage FImage;
  // Halvings of FImage made on demand: painting a shrunken photo samples the level at most
  // twice its displayed size instead of rescaling the whole photo on every paint.
  std::vector<QImage> FHalvings;
  float FScale = 1.0f;
  TImageFit FImageFit = ifOriginalSize;
  bool FCentered = true;
  QTimer FFitTimer;  // runs while the view's size is still changing
  TFloatRect FCropFrame;
  bool FCropVisible = false;
  int FFrameDrag = feNone;
  QPointF FFrameDragFrom;  // bitmap coordinates of the last drag position
};

} // namespace pv
