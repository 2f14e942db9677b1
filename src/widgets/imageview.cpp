/*
 * Paints a bitmap scaled and scrolled in the viewport and lets the user drag a crop frame over it.
 * FImage wraps the bitmap's memory, so a changed bitmap must pass through BitmapChanged, which
 * wraps it anew, drops the halvings and refits. ImageRect derives the picture's place from the
 * scale and the scroll bars; painting, hit testing and dragging all map through it. The crop frame
 * is kept in bitmap pixels and so follows zooming and scrolling without being changed.
 */
#include "widgets/imageview.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QMouseEvent>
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

// How near to an edge of the crop frame, in screen pixels, a press grabs that edge.
constexpr double EdgeReach = 4;
// Side of a handle in screen pixels, whatever the scale.
constexpr double HandleSize = 6;

// The limit is applied while the value is still a double; converting a larger one to int would be
// undefined.
int ScaledExtent(int pixels, float scale)
{
  return int(std::min(std::round(double(pixels) * scale), MaxScaledExtent));
}

} // namespace

TImageView::TImageView(QWidget* parent) : QAbstractScrollArea(parent)
{
  viewport()->setBackgroundRole(QPalette::Dark);
  // paintEvent draws just the picture, so the area around it relies on this fill.
  viewport()->setAutoFillBackground(true);
  // One wheel notch or arrow key moves a photo visibly, not by a pixel or three.
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  FFitTimer.setSingleShot(true);
  FFitTimer.setInterval(FitSettleMs);
  connect(&FFitTimer, &QTimer::timeout, this, &TImageView::ApplyImageFit);
}

void TImageView::SetBitmap(TBitmap32 bitmap)
{
  // FImage still refers to the old pixels here, so BitmapChanged has to follow before anything
  // paints.
  FBitmap = std::move(bitmap);
  BitmapChanged();
}

void TImageView::BitmapChanged()
{
  FImage = BitmapImage(FBitmap);
  FHalvings.clear();
  ApplyImageFit();
  // Needed even after the fit: SetScale returns early when the scale is unchanged, though the
  // bitmap's size may differ.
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

// Width and height fits may enlarge a small picture; the window fit does not. A view smaller than
// a scroll bar gives a negative room, which SetScale raises to MinViewScale. Any other fit value
// matches no case and keeps the scale.
void TImageView::ApplyImageFit()
{
  if (FBitmap.Empty()) return;
  const QSize area = FitArea();
  switch (FImageFit) {
  case ifOriginalSize: SetScale(1.0f); break;
  case ifFitWidth: SetScale(float(area.width()) / float(FBitmap.Width())); break;
  case ifFitHeight: SetScale(float(area.height()) / float(FBitmap.Height())); break;
  case ifFitWindow: {
    // A whole picture needs no scroll bar, so it has the whole inside of the frame.
    const QSize room = contentsRect().size();
    SetScale(WholePictureScale(room.width(), room.height(), FBitmap.Width(), FBitmap.Height()));
    break;
  }
  }
}

QSize TImageView::FitArea() const
{
  const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return contentsRect().size() - QSize(barExtent, barExtent);
}

void TImageView::SetCentered(bool centered)
{
  FCentered = centered;
  viewport()->update();
}

QSize TImageView::ScaledSize() const
{
  return QSize(ScaledExtent(FBitmap.Width(), FScale), ScaledExtent(FBitmap.Height(), FScale));
}

// Each axis is placed on its own: a side shorter than the viewport is centred or put at 0, a
// longer one is shifted back by its scroll bar. A 400 pixel wide picture in an 1000 pixel viewport
// starts at x = 300.
QRectF TImageView::ImageRect() const
{
  const QSize scaled = ScaledSize();
  const QSize port = viewport()->size();
  const auto offset = [this](int room) { return FCentered ? room / 2 : 0; };
  const double x = scaled.width() < port.width() ? offset(port.width() - scaled.width())
                                                 : -horizontalScrollBar()->value();
  const double y = scaled.height() < port.height() ? offset(port.height() - scaled.height())
                                                   : -verticalScrollBar()->value();
  return QRectF(x, y, double(FBitmap.Width()) * FScale, double(FBitmap.Height()) * FScale);
}

QPoint TImageView::BitmapPoint(QPointF viewportPos) const
{
  const QPointF at = (viewportPos - ImageRect().topLeft()) / double(FScale);
  // Floor rather than truncation, so -0.5 gives pixel -1, outside the bitmap, and not 0. The clamp
  // keeps the conversion to int in range.
  const auto pixel = [](double v) { return int(std::clamp(std::floor(v), -MaxScaledExtent, MaxScaledExtent)); };
  return QPoint(pixel(at.x()), pixel(at.y()));
}

void TImageView::ScrollBy(int dx, int dy)
{
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
  verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

// With a frame of 800 x 600 and bars 15 wide, the viewport is 785 x 585. Measured against that, an
// 800 x 600 picture would keep a range of 15 and its bars; measured against the frame, both ranges
// become 0.
void TImageView::UpdateScrollBars()
{
  const QSize scaled = ScaledSize();
  // While scroll bars still show, the viewport is smaller than the frame: a picture that fits
  // the frame whole must still lose them.
  const QSize port = contentsRect().size().boundedTo(scaled) == scaled ? contentsRect().size() : viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, scaled.width() - port.width()));
  horizontalScrollBar()->setPageStep(port.width());
  verticalScrollBar()->setRange(0, std::max(0, scaled.height() - port.height()));
  verticalScrollBar()->setPageStep(port.height());
}

TBitmap32 TImageView::ExchangeBitmap(TBitmap32 bitmap, std::vector<QImage> halvings)
{
  TBitmap32 previous = std::exchange(FBitmap, std::move(bitmap));
  BitmapChanged();
  // Set after BitmapChanged, which clears the list. The repaint it asked for comes later from the
  // event loop and finds these halvings. They must belong to the new bitmap, largest first.
  FHalvings = std::move(halvings);
  return previous;
}

void TImageView::paintEvent(QPaintEvent*)
{
  if (FImage.isNull()) return;
  QPainter painter(viewport());
  // Enlarged pixels stay sharp; shrinking samples smoothly from a halving near the target size.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, FScale < 1.0f);
  painter.drawImage(ImageRect(), HalvingFor(FImage, FScale, FHalvings));
  if (FCropVisible) PaintCropFrame(painter);
}

// While visible, each resize restarts the timer, so the fit runs once the size has rested for
// FitSettleMs. A hidden view is fitted at once. The scroll bars are updated either way, because
// their ranges depend on the viewport even at the old scale.
void TImageView::resizeEvent(QResizeEvent* event)
{
  QAbstractScrollArea::resizeEvent(event);
  // Refitting a large photo on every step of a drag makes the drag stutter.
  if (isVisible()) FFitTimer.start();
  else ApplyImageFit();
  UpdateScrollBars();
}

void TImageView::scrollContentsBy(int dx, int dy)
{
  // Moves the pixels already drawn, so that only the uncovered strip needs painting.
  viewport()->scroll(dx, dy);
}

// --- Crop frame -----------------------------------------------------------------------------

void TImageView::SetCropFrame(const TFloatRect& frame)
{
  FCropFrame = frame;
  if (FCropVisible) viewport()->update();
  // Sent for a hidden frame too, and on each mouse move of a drag.
  emit CropFrameChanged();
}

void TImageView::SetCropVisible(bool visible)
{
  if (visible == FCropVisible) return;
  FCropVisible = visible;
  // Ends a running drag, so a frame shown again does not follow the mouse.
  FFrameDrag = feNone;
  viewport()->update();
  emit CropFrameChanged();
}

QRectF TImageView::CropFrameOnScreen() const
{
  const QPointF origin = ImageRect().topLeft();
  const QPointF a = origin + QPointF(FCropFrame.Left, FCropFrame.Top) * FScale;
  const QPointF b = origin + QPointF(FCropFrame.Right, FCropFrame.Bottom) * FScale;
  return QRectF(a, b);  // not normalised: its left edge is always the frame's Left
}

// For a frame from 100 to 200 both ways, a press at (103, 150) takes the left edge, (103, 198) the
// lower left corner, and (150, 150) all four edges.
int TImageView::FrameEdgesAt(QPointF pos) const
{
  const QRectF frame = CropFrameOnScreen();
  // Normalised for this test alone, as a crossed frame would contain no point properly; below, the
  // edges keep their own names.
  if (!frame.normalized().adjusted(-EdgeReach, -EdgeReach, EdgeReach, EdgeReach).contains(pos)) return feNone;
  int edges = feNone;
  // Left and top win when both opposite edges are within reach, as in a very narrow frame.
  if (std::abs(pos.x() - frame.left()) <= EdgeReach) edges |= feLeft;
  else if (std::abs(pos.x() - frame.right()) <= EdgeReach) edges |= feRight;
  if (std::abs(pos.y() - frame.top()) <= EdgeReach) edges |= feTop;
  else if (std::abs(pos.y() - frame.bottom()) <= EdgeReach) edges |= feBottom;
  return edges == feNone ? feAll : edges;
}

void TImageView::PaintCropFrame(QPainter& painter) const
{
  const QRectF frame = CropFrameOnScreen().normalized();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  // White under black dashes keeps the outline visible on light and dark photos.
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(frame);
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.drawRect(frame);
  // Handles at the corners and the middles of the edges.
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::white);
  for (const double x : {frame.left(), frame.center().x(), frame.right()})
    for (const double y : {frame.top(), frame.center().y(), frame.bottom()})
      if (x != frame.center().x() || y != frame.center().y())
        painter.drawRect(QRectF(x - HandleSize / 2, y - HandleSize / 2, HandleSize, HandleSize));
}

void TImageView::mousePressEvent(QMouseEvent* event)
{
  const int edges = FCropVisible && event->button() == Qt::LeftButton ? FrameEdgesAt(event->position()) : feNone;
  if (edges == feNone) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  FFrameDrag = edges;
  // Kept in bitmap pixels, so the steps of the drag add directly to the crop frame: at scale 0.5,
  // 10 screen pixels move it by 20.
  FFrameDragFrom = (event->position() - ImageRect().topLeft()) / double(FScale);
  event->accept();
}

void TImageView::mouseMoveEvent(QMouseEvent* event)
{
  if (FFrameDrag == feNone) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  const QPointF at = (event->position() - ImageRect().topLeft()) / double(FScale);
  const QPointF delta = at - FFrameDragFrom;
  // The start moves along, so each event adds only the step since the last one.
  FFrameDragFrom = at;
  TFloatRect frame = FCropFrame;
  // With feAll every edge shifts by the same step and the size stays. A single edge may cross its
  // opposite; nothing is swapped or held inside the bitmap.
  if (FFrameDrag & feLeft) frame.Left += delta.x();
  if (FFrameDrag & feRight) frame.Right += delta.x();
  if (FFrameDrag & feTop) frame.Top += delta.y();
  if (FFrameDrag & feBottom) frame.Bottom += delta.y();
  SetCropFrame(frame);
  event->accept();
}

void TImageView::mouseReleaseEvent(QMouseEvent* event)
{
  if (FFrameDrag == feNone) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  // The frame already has its final place from the last move; releasing just ends the drag.
  FFrameDrag = feNone;
  event->accept();
}

} // namespace pv
