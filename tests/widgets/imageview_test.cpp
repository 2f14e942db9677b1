/*
 * Drives a shown TImageView through its public calls and checks the scale, the scroll bars and the
 * pixels it paints. Most tests choose a fit mode, hand over a bitmap filled with a known colour,
 * and then read back ImageRect or a grab of the viewport. Fit modes work out the scale themselves,
 * so tests that need a scale of their own first set a value that is no fit mode, then the bitmap,
 * then the scale. Refitting after a resize is delayed, which is why some tests wait a little
 * longer than FitSettleMs.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include "widgets/halve.h"
#include "widgets/imageview.h"

namespace pv {
namespace {

TBitmap32 Filled(int width, int height, TColor32 color)
{
  TBitmap32 bitmap(width, height);
  bitmap.Clear(color);
  return bitmap;
}

class ImageViewTest : public testing::Test {
protected:
  ImageViewTest()
  {
    View.resize(400, 300);
    View.show();
    // Lets the show and resize events arrive first, since the tests measure the view's real client
    // area.
    QApplication::processEvents();
  }

  // Width or height of the view's client area less one scroll bar: the fitted extent.
  int FittedExtent(int client) const
  {
    // The bar's width is taken off even when no bar is visible, so showing or hiding one does not
    // change the fitted scale.
    return client - View.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &View);
  }

  QImage Shown()
  {
    // Pending updates are handled before the grab. The result is in viewport coordinates, the same
    // ones ImageRect uses here.
    QApplication::processEvents();
    return View.viewport()->grab().toImage();
  }

  TImageView View;
};

TEST_F(ImageViewTest, PaintsFromTheBitmapsOwnPixels)
{
  View.SetBitmap(Filled(300, 200, 0xFF00FF00));
  EXPECT_EQ(View.Image().constBits(), reinterpret_cast<const uchar*>(View.Bitmap().Bits()));
  EXPECT_EQ(View.Image().format(), QImage::Format_ARGB32);

  // SetSize may move the pixels to other memory. The view's image points straight into them, so
  // BitmapChanged has to follow before the image is used again.
  View.Bitmap().SetSize(50, 60);
  View.BitmapChanged();
  EXPECT_EQ(View.Image().constBits(), reinterpret_cast<const uchar*>(View.Bitmap().Bits()));
  EXPECT_EQ(View.Image().size(), QSize(50, 60));
}

TEST_F(ImageViewTest, ScaleNeverDropsBelowTheFloor)
{
  struct Case { float Asked, Kept; };
  // NaN is listed because every ordered comparison with it is false: a plain "less than the floor"
  // test would let it through.
  for (const Case c : {Case{0.0005f, 0.001f}, Case{0.0f, 0.001f}, Case{-2.0f, 0.001f},
                       Case{std::numeric_limits<float>::quiet_NaN(), 0.001f},
                       Case{0.001f, 0.001f}, Case{2.5f, 2.5f}}) {
    View.SetScale(c.Asked);
    EXPECT_EQ(View.Scale(), c.Kept) << c.Asked;
  }
}

TEST_F(ImageViewTest, FitModesSetTheScaleAndScrollBarsFollow)
{
  const QSize client = View.contentsRect().size();
  struct Case {
    TImageFit Fit;
    int Width, Height;
    float Scale;
    bool HorizontalBar, VerticalBar;
  };
  // The bars follow from the other side's length. Fitting 1000x500 to a width of at most 400 gives
  // a scale of at most 0.4, so the height is at most 200 and needs no bar. A 500x2000 photo fitted
  // to the width comes out far higher than the 300 of the view and gets the vertical bar.
  const Case cases[] = {
      {ifFitWidth, 1000, 500, float(FittedExtent(client.width())) / 1000, false, false},
      {ifFitWidth, 500, 2000, float(FittedExtent(client.width())) / 500, false, true},
      {ifFitHeight, 2000, 500, float(FittedExtent(client.height())) / 500, true, false},
      {ifFitHeight, 500, 2000, float(FittedExtent(client.height())) / 2000, false, false},
      {ifOriginalSize, 1000, 1000, 1.0f, true, true},
      {ifOriginalSize, 100, 100, 1.0f, false, false},
      {ifOriginalSize, 1000, 100, 1.0f, true, false},
  };
  for (const Case& c : cases) {
    View.SetImageFit(c.Fit);
    View.SetBitmap(Filled(c.Width, c.Height, 0xFF808080));
    QApplication::processEvents();
    SCOPED_TRACE(testing::Message() << int(c.Fit) << ' ' << c.Width << 'x' << c.Height);
    EXPECT_FLOAT_EQ(View.Scale(), c.Scale);
    EXPECT_EQ(View.horizontalScrollBar()->isVisible(), c.HorizontalBar);
    EXPECT_EQ(View.verticalScrollBar()->isVisible(), c.VerticalBar);
  }
}

// Wide, tall and small photos in a wide and a tall view: each shows whole, as large as the view
// allows but never enlarged, without scroll bars (also where the photo before had them).
TEST_F(ImageViewTest, FitWindowShowsTheWholePictureNeverEnlarged)
{
  struct Case {
    QSize ViewSize;
    int Width, Height;
  };
  const Case cases[] = {
      {{400, 300}, 2000, 500},  {{400, 300}, 500, 2000}, {{400, 300}, 1600, 1200}, {{400, 300}, 3000, 2000},
      {{400, 300}, 100, 80},    {{300, 500}, 2000, 500}, {{300, 500}, 500, 2000},  {{300, 500}, 4000, 3000},
      {{300, 500}, 120, 460},   {{300, 500}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ViewSize.width() << 'x' << c.ViewSize.height() << " view, " << c.Width
                                    << 'x' << c.Height << " photo");
    View.resize(c.ViewSize);
    View.SetImageFit(ifOriginalSize);
    View.SetBitmap(Filled(3000, 3000, 0xFF808080));
    // Sits out the delayed refit of the resize above, so that it cannot fall into the checks of
    // the fitted photo below.
    QTest::qWait(FitSettleMs + 20);
    ASSERT_TRUE(View.verticalScrollBar()->isVisible());

    View.SetImageFit(ifFitWindow);
    View.SetBitmap(Filled(c.Width, c.Height, 0xFF808080));
    QApplication::processEvents();
    const QSize room = View.contentsRect().size();
    // Unlike the other fits, the whole client area counts here, with nothing taken off for a
    // scroll bar. The 1.0 is the limit against enlarging: 100x80 in the 400x300 view stays at 1.
    const float expected = std::min({1.0f, float(room.width()) / c.Width, float(room.height()) / c.Height});
    EXPECT_FLOAT_EQ(View.Scale(), expected);
    EXPECT_FALSE(View.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(View.verticalScrollBar()->isVisible());
    const QRectF shown = View.ImageRect();
    // Half a pixel of slack on each side allows for rounding of the scaled size and its centring.
    EXPECT_TRUE(QRectF(View.viewport()->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown)) << shown.width() << 'x'
                                                                                            << shown.height();
  }
  // A zero side in either size gives 1, not a scale of zero or a division by zero.
  EXPECT_FLOAT_EQ(WholePictureScale(0, 100, 50, 50), 1.0f);
  EXPECT_FLOAT_EQ(WholePictureScale(100, 100, 0, 50), 1.0f);
}

TEST_F(ImageViewTest, ResizingRefitsOnlyFittedModes)
{
  View.SetBitmap(Filled(1000, 500, 0xFF808080));
  View.SetImageFit(ifFitWidth);
  const float before = View.Scale();
  View.resize(600, 300);
  QApplication::processEvents();
  // The resize events have been handled by now, yet the old scale must still hold: the refit waits
  // until the size has been still for a while.
  EXPECT_EQ(View.Scale(), before) << "refitted before the size settled";
  QTest::qWait(FitSettleMs + 50);
  EXPECT_FLOAT_EQ(View.Scale(), float(FittedExtent(View.contentsRect().width())) / 1000);

  View.SetImageFit(ifOriginalSize);
  View.resize(300, 200);
  QTest::qWait(FitSettleMs + 50);
  EXPECT_EQ(View.Scale(), 1.0f);

  // A stored value that is no fit mode leaves a chosen scale alone.
  View.SetImageFit(TImageFit(0xFF));
  View.SetScale(0.25f);
  View.resize(500, 400);
  QTest::qWait(FitSettleMs + 50);
  EXPECT_EQ(View.Scale(), 0.25f);
}

TEST_F(ImageViewTest, EmptyBitmapKeepsTheScaleAndPaintsNothing)
{
  View.SetScale(0.5f);
  View.SetImageFit(ifFitWidth);
  // An empty bitmap offers no width to divide by, so fitting leaves the 0.5 from before. The grab
  // at the end makes the view paint with no picture.
  View.SetBitmap(TBitmap32());
  EXPECT_EQ(View.Scale(), 0.5f);
  EXPECT_TRUE(View.Image().isNull());
  EXPECT_FALSE(View.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(Shown().isNull());
}

TEST_F(ImageViewTest, SmallImageIsCentred)
{
  View.SetBitmap(Filled(40, 20, 0xFFFF0000));
  const QImage shown = Shown();
  const QRectF at = View.ImageRect();
  // The integer division is meant: the corner lies on a whole pixel, so a 399 wide viewport puts
  // it at 179, not 179.5.
  EXPECT_EQ(at, QRectF((shown.width() - 40) / 2, (shown.height() - 20) / 2, 40, 20));
  EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), 0xFFFF0000u);
  EXPECT_NE(shown.pixel(0, 0), 0xFFFF0000u);
}

TEST_F(ImageViewTest, ScrollingShowsTheOtherEnd)
{
  TBitmap32 halves = Filled(2000, 100, 0xFFFF0000);
  halves.FillRect({1000, 0, 2000, 100}, 0xFF0000FF);
  View.SetBitmap(std::move(halves));
  // The picture is lower than the view and lies centred, so the row to sample comes from
  // ImageRect. Scrolling sideways does not change it.
  const int y = int(View.ImageRect().center().y());
  EXPECT_EQ(Shown().pixel(10, y), 0xFFFF0000u);
  View.horizontalScrollBar()->setValue(View.horizontalScrollBar()->maximum());
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixel(10, y), 0xFF0000FFu);
  EXPECT_EQ(shown.pixel(shown.width() - 1, y), 0xFF0000FFu);
}

TEST_F(ImageViewTest, ShrunkAndEnlargedPicturesKeepTheirColours)
{
  struct Case { int Width, Height; float Scale; };
  View.SetImageFit(TImageFit(255));
  // The extremes matter most: 1000x3000 at 0.003 leaves about 3x9 pixels, and 3x2 at 100000 is
  // 300000 pixels wide, of which the view shows a tiny part.
  for (const Case c : {Case{3000, 2000, 0.1f}, Case{3001, 1999, 0.013f}, Case{50, 40, 4.0f},
                       Case{1000, 3000, 0.003f}, Case{3, 2, 100000.0f}}) {
    View.SetBitmap(Filled(c.Width, c.Height, 0xFF20C040));
    View.SetScale(c.Scale);
    const QImage shown = Shown();
    // Cut to the viewport first, because the centre of a hugely enlarged picture can lie far
    // outside the grabbed image.
    const QPoint middle = View.ImageRect().intersected(shown.rect()).center().toPoint();
    EXPECT_EQ(shown.pixel(middle), 0xFF20C040u) << c.Width << 'x' << c.Height;
  }
}

TEST_F(ImageViewTest, ShrinkingAveragesInsteadOfDroppingPixels)
{
  // Black and white stripes one pixel wide: any pixel picked alone is black or white.
  TBitmap32 stripes = Filled(1001, 600, 0xFF000000);
  // The right edge is exclusive, so each call fills one column. The even columns turn white, 501
  // of 1001, which puts the mean close to 128.
  for (int x = 0; x < stripes.Width(); x += 2) stripes.FillRect({x, 0, x + 1, 600}, 0xFFFFFFFF);
  View.SetImageFit(TImageFit(255));
  View.SetBitmap(std::move(stripes));
  for (const float scale : {0.5f, 0.25f, 0.1f}) {
    View.SetScale(scale);
    const QColor grey = Shown().pixelColor(View.ImageRect().center().toPoint());
    EXPECT_NEAR(grey.red(), 128, 4) << scale;
    EXPECT_EQ(grey.red(), grey.blue());
  }
}

TEST_F(ImageViewTest, HalvingsMadeAheadArePaintedFrom)
{
  std::vector<QImage> halvings;
  const QImage source(1000, 10, QImage::Format_ARGB32);
  // A halving is used only while it is at least as wide as the drawn picture. At 0.6 that is 600,
  // more than the first halving's 500, so the source itself comes back. At 0.2 it is 200: 250 will
  // do, 125 would not.
  EXPECT_EQ(&HalvingFor(source, 0.6f, halvings), &source);
  EXPECT_EQ(HalvingFor(source, 0.2f, halvings).width(), 250) << "two halvings, still twice the drawn size";
  ASSERT_EQ(halvings.size(), 2u);
  EXPECT_EQ(HalvingFor(source, 0.4f, halvings).width(), 500);
  EXPECT_EQ(halvings.size(), 2u) << "made once";

  // Halvings handed over with the bitmap are what the view paints from, here marked by colour.
  View.SetImageFit(TImageFit(255));
  View.SetBitmap(Filled(100, 80, 0xFF000000));
  QImage half(1000, 800, QImage::Format_ARGB32);
  half.fill(0xFF00FF00u);
  const TBitmap32 previous = View.ExchangeBitmap(Filled(2000, 1600, 0xFFFF0000), {half});
  EXPECT_EQ(previous.Width(), 100);
  // Drawn 600 wide, the picture can use the 1000 wide halving. Green on screen proves that the
  // view took the one handed over, as the bitmap itself is red.
  View.SetScale(0.3f);
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixel(View.ImageRect().center().toPoint()), 0xFF00FF00u);
}

TEST_F(ImageViewTest, BitmapPointFollowsScaleAndScrolling)
{
  View.SetImageFit(TImageFit(255));
  View.SetBitmap(Filled(2000, 2000, 0xFF808080));
  View.SetScale(2.0f);
  const QPointF origin = View.ImageRect().topLeft();
  EXPECT_EQ(View.BitmapPoint(origin + QPointF(9, 9)), QPoint(4, 4));
  // Half a bitmap pixel outside must give -1; cutting toward zero would report pixel 0, which is
  // inside the picture.
  EXPECT_EQ(View.BitmapPoint(origin - QPointF(1, 1)), QPoint(-1, -1)) << "rounded down, not toward zero";

  View.ScrollBy(100, 40);
  EXPECT_EQ(View.horizontalScrollBar()->value(), 100);
  EXPECT_EQ(View.verticalScrollBar()->value(), 40);
  // Scrolling counts in view pixels, so at scale 2 the offsets 100 and 40 are 50 and 20 bitmap
  // pixels.
  EXPECT_EQ(View.BitmapPoint(QPointF(0, 0)), QPoint(50, 20));
  View.ScrollBy(-1000, -1000);  // stops at the scroll bars' ends
  EXPECT_EQ(View.BitmapPoint(QPointF(0, 0)), QPoint(0, 0));
}

TEST_F(ImageViewTest, CropFrameIsDrawnOnlyWhileVisible)
{
  View.SetImageFit(ifOriginalSize);
  View.SetBitmap(Filled(200, 150, 0xFF00FF00));
  View.SetCropFrame({20, 20, 100, 80});
  // A point on the frame's left side, halfway down. At original size, bitmap distances are also
  // view distances.
  const QPoint edge = (View.ImageRect().topLeft() + QPointF(20, 50)).toPoint();
  EXPECT_EQ(Shown().pixel(edge), 0xFF00FF00u);
  View.SetCropVisible(true);
  EXPECT_NE(Shown().pixel(edge), 0xFF00FF00u);
  EXPECT_EQ(Shown().pixel((View.ImageRect().topLeft() + QPointF(60, 50)).toPoint()), 0xFF00FF00u)
      << "the inside stays clear";
}

TEST_F(ImageViewTest, DraggingTheCropFrameMovesOrResizesIt)
{
  struct Case {
    const char* Name;
    QPointF From;  // bitmap coordinates at scale 2
    TFloatRect Expected;
  };
  // Each drag goes 20 view pixels right and down, which at scale 2 is 10 in the bitmap. Inside,
  // all four sides move by 10; on the left edge only Left does, and the downward part is ignored.
  const Case cases[] = {
      {"inside moves", {50, 40}, {30, 30, 70, 70}},
      {"left edge", {20, 40}, {30, 20, 60, 60}},
      {"bottom-right corner", {60, 60}, {20, 20, 70, 70}},
      {"outside does nothing", {90, 90}, {20, 20, 60, 60}},
  };
  View.SetImageFit(TImageFit(255));
  View.SetBitmap(Filled(100, 100, 0xFF808080));
  View.SetScale(2.0f);
  View.SetCropVisible(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    View.SetCropFrame({20, 20, 60, 60});
    QSignalSpy changes(&View, &TImageView::CropFrameChanged);
    const QPointF origin = View.ImageRect().topLeft();
    const QPoint from = (origin + c.From * 2).toPoint();
    QTest::mousePress(View.viewport(), Qt::LeftButton, {}, from);
    // Built by hand to look like a drag in Qt: no button changes during the move, but the left one
    // is reported as held.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(20, 20), View.viewport()->mapToGlobal(from + QPoint(20, 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View.viewport(), &move);
    QTest::mouseRelease(View.viewport(), Qt::LeftButton, {}, from + QPoint(20, 20));
    const TFloatRect frame = View.CropFrame();
    EXPECT_DOUBLE_EQ(frame.Left, c.Expected.Left);
    EXPECT_DOUBLE_EQ(frame.Top, c.Expected.Top);
    EXPECT_DOUBLE_EQ(frame.Right, c.Expected.Right);
    EXPECT_DOUBLE_EQ(frame.Bottom, c.Expected.Bottom);
  }
}

} // namespace
} // namespace pv
