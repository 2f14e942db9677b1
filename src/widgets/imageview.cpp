#include "widgets/imageview.h"

#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "widgets/bitmapimage.h"
#include "widgets/halve.h"

namespace pv {

namespace {

// Scroll bar ranges are ints; a huge zoom must not overflow them.
constexpr double MaxScaledExtent = 1 << 30;

int ScaledExtent(int pixels, float scale)
{
  return int(std::min(std::round(double(pixels) * scale), MaxScaledExtent));
}

} // namespace

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent)
{
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  // One wheel notch or arrow key moves a photo visibly, not by a pixel or three.
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

void TImageView::SetBitmap(TBitmap32 bitmap)
{
  FBitmap = std::move(bitmap);
  BitmapChanged();
}

void TImageView::BitmapChanged()
{
  FImage = BitmapImage(FBitmap);
  FHalvings.clear();
  ApplyImageFit();
  UpdateScrollBars();
  viewport()->update();
}

void TImageView::SetScale(float scale)
{
  scale = scale >= MinViewScale ? scale : MinViewScale;  // also catches NaN
  if (scale == FScale) return;
  FScale = scale;
  UpdateScrollBars();
  viewport()->update();
}

void TImageView::SetImageFit(TImageFit fit)
{
  FImageFit = fit;
  ApplyImageFit();
}

void TImageView::ApplyImageFit()
{
  if (FBitmap.Empty()) return;
  // The fitted side leaves room for the other scroll bar, so that bar appearing for a long
  // picture never forces a scroll bar along the fitted side.
  const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QSize client = contentsRect().size();
  switch (FImageFit) {
  case ifOriginalSize: SetScale(1.0f); break;
  case ifFitWidth: SetScale(float(client.width() - barExtent) / float(FBitmap.Width())); break;
  case ifFitHeight: SetScale(float(client.height() - barExtent) / float(FBitmap.Height())); break;
  }
}

QSize TImageView::ScaledSize() const
{
  return QSize(ScaledExtent(FBitmap.Width(), FScale), ScaledExtent(FBitmap.Height(), FScale));
}

QRectF TImageView::ImageRect() const
{
  const QSize scaled = ScaledSize();
  const QSize port = viewport()->size();
  const double x = scaled.width() < port.width() ? (port.width() - scaled.width()) / 2
                                                 : -horizontalScrollBar()->value();
  const double y = scaled.height() < port.height() ? (port.height() - scaled.height()) / 2
                                                   : -verticalScrollBar()->value();
  return QRectF(x, y, double(FBitmap.Width()) * FScale, double(FBitmap.Height()) * FScale);
}

void TImageView::UpdateScrollBars()
{
  const QSize scaled = ScaledSize();
  const QSize port = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, scaled.width() - port.width()));
  horizontalScrollBar()->setPageStep(port.width());
  verticalScrollBar()->setRange(0, std::max(0, scaled.height() - port.height()));
  verticalScrollBar()->setPageStep(port.height());
}

const QImage& TImageView::SourceFor(float scale)
{
  const QImage* source = &FImage;
  for (std::size_t level = 0; scale <= 0.5f && source->width() > 1 && source->height() > 1;
       ++level, scale *= 2) {
    if (level == FHalvings.size()) FHalvings.push_back(Halve(*source));
    source = &FHalvings[level];
  }
  return *source;
}

void TImageView::paintEvent(QPaintEvent*)
{
  if (FImage.isNull()) return;
  QPainter painter(viewport());
  // Enlarged pixels stay sharp; shrinking samples smoothly from a halving near the target size.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, FScale < 1.0f);
  painter.drawImage(ImageRect(), SourceFor(FScale));
}

void TImageView::resizeEvent(QResizeEvent* event)
{
  QAbstractScrollArea::resizeEvent(event);
  ApplyImageFit();
  UpdateScrollBars();
}

void TImageView::scrollContentsBy(int dx, int dy)
{
  viewport()->scroll(dx, dy);
}

} // namespace pv
