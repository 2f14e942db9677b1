/*
 * SetBitmap crops or scales the picture once and stores it, so that each repaint only draws the
 * result.
 */
#include "widgets/picturebox.h"

#include <algorithm>

#include <QPainter>

#include "widgets/bitmapimage.h"
#include "widgets/halve.h"

namespace pv {

TPictureBox::TPictureBox(QSize size, TPictureMode mode, QWidget* parent)
    : QWidget(parent), FMode(mode)
{
  setFixedSize(size);
}

void TPictureBox::SetBitmap(const TBitmap32& bitmap)
{
  QImage source = BitmapImage(bitmap);
  if (source.isNull()) {
    Clear();
    return;
  }
  if (FMode == TPictureMode::OwnSize) {
    FPicture = source.copy(0, 0, std::min(source.width(), width()),
                           std::min(source.height(), height()));
  } else {
    // The smaller ratio fits both sides: 4000x3000 in a 200x200 box gives 0.05, so 200x150.
    const double scale =
        std::min(double(width()) / source.width(), double(height()) / source.height());
    // A very thin source could otherwise round to zero pixels.
    const QSize fitted(std::max(1, qRound(source.width() * scale)),
                       std::max(1, qRound(source.height() * scale)));
    // Stops once either side is under twice its target, leaving scaled() to reach the exact size.
    while (source.width() >= 2 * fitted.width() && source.height() >= 2 * fitted.height())
      source = Halve(source);
    FPicture = source.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  update();
}

void TPictureBox::Clear()
{
  FPicture = QImage();
  update();
}

void TPictureBox::paintEvent(QPaintEvent*)
{
  if (FPicture.isNull()) return;
  QPainter(this).drawImage(0, 0, FPicture);
}

} // namespace pv
