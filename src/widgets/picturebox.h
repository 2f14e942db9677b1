#pragma once
// A fixed-size picture display: either the bitmap at its own size (what does not fit is cut
// off) or scaled to fit the box keeping its aspect ratio. Both align the picture top left.
#include <QImage>
#include <QWidget>

#include "imaging/bitmap32.h"

namespace pv {

enum class TPictureMode { OwnSize, ScaleToFit };

class TPictureBox : public QWidget {
  Q_OBJECT
public:
  TPictureBox(QSize size, TPictureMode mode, QWidget* parent = nullptr);

  // Keeps a copy of only what the box can show, so a large photo is not held twice.
  void SetBitmap(const TBitmap32& bitmap);
  void Clear();

  // What is painted at the top-left corner; null when the box is empty.
  const QImage& Picture() const { return FPicture; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TPictureMode FMode;
  QImage FPicture;
};

} // namespace pv
