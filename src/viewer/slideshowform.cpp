#include "viewer/slideshowform.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/files.h"
#include "viewer/disc.h"
#include "viewer/zoom.h"
#include "widgets/imageview.h"
#include "widgets/messagetext.h"
#include "widgets/storedtext.h"

namespace pv::viewer {

TSlideShowForm::TSlideShowForm(QWidget* owner, const TAlbumIndex& disc, int album, const std::string& rootDir)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FDisc(disc), FAlbum(album),
      FRootDir(WithSeparator(rootDir))
{
  setMinimumSize(580, 400);
  CreateLayout();
  setWindowTitle(StoredQText(FDisc.AlbumTitle(FAlbum)).trimmed() + " Slide Show");
  // Closing in any way, Escape included, ends the show.
  connect(this, &QDialog::finished, FTimer, &QTimer::stop);
}

void TSlideShowForm::CreateLayout()
{
  auto* Panel2 = new QWidget;
  Panel2->setFixedHeight(41);
  auto* top = new QHBoxLayout(Panel2);
  // Texts from the disc are shown as typed, and a long one is cut off rather than widening the
  // window past the screen.
  lblCaption = new QLabel;
  lblCaption->setTextFormat(Qt::PlainText);
  lblCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont bold = lblCaption->font();
  bold.setBold(true);
  lblCaption->setFont(bold);
  lblImageCount = new QLabel;
  lblImageCount->setStyleSheet("color: blue");
  lblImageCount->hide();
  lblError = new QLabel;
  lblError->setTextFormat(Qt::PlainText);
  lblError->setStyleSheet("color: red");
  lblError->hide();
  top->addWidget(lblCaption, 1);
  top->addWidget(lblError);
  top->addWidget(lblImageCount);

  auto* Panel3 = new QWidget;
  Panel3->setFixedWidth(181);
  auto* notes = new QVBoxLayout(Panel3);
  // The memo keeps 10 pixels to the panel's right edge.
  notes->setContentsMargins(8, 4, 10, 4);
  edCommentary = new QPlainTextEdit;
  edCommentary->setReadOnly(true);
  notes->addWidget(new QLabel("Notes about photo:"));
  notes->addWidget(edCommentary, 1);

  FImgView = new TImageView;
  FImgView->SetImageFit(ifKeepScale);
  QPalette silver = FImgView->viewport()->palette();
  silver.setColor(QPalette::Dark, QColor(192, 192, 192));
  FImgView->viewport()->setPalette(silver);

  auto* Panel1 = new QWidget;
  Panel1->setFixedHeight(41);
  auto* bottom = new QHBoxLayout(Panel1);
  udInterval = new QSpinBox;
  udInterval->setRange(5, 100);
  udInterval->setSingleStep(5);
  udInterval->setValue(5);
  btnStartShow = new QPushButton("Start Slide Show");
  btnClose = new QPushButton("&Close");
  bottom->addWidget(new QLabel("Interval between images (seconds):"));
  bottom->addWidget(udInterval);
  bottom->addSpacing(16);
  bottom->addWidget(btnStartShow);
  bottom->addStretch();
  bottom->addWidget(btnClose);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->addWidget(Panel3);
  body->addWidget(FImgView, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(Panel2);
  outer->addLayout(body, 1);
  outer->addWidget(Panel1);

  FTimer = new QTimer(this);
  connect(FTimer, &QTimer::timeout, this, &TSlideShowForm::FTimerTimer);
  connect(btnStartShow, &QPushButton::clicked, this, &TSlideShowForm::btnStartShowClick);
  connect(btnClose, &QPushButton::clicked, this, &TSlideShowForm::btnCloseClick);
}

void TSlideShowForm::btnStartShowClick()
{
  if (!FRunning) {
    if (FDisc.PhotoCount(FAlbum) == 0) return;
    FTimer->setInterval(udInterval->value() * 1000);
    btnStartShow->setText("Stop Slide Show");
    FRunning = true;
    FIndex = 0;
    lblImageCount->clear();
    lblImageCount->show();
    FTimerTimer();
    FTimer->start();
  } else {
    lblImageCount->hide();
    FTimer->stop();
    btnStartShow->setText("Start Slide Show");
    FRunning = false;
    FImgView->SetBitmap(TBitmap32());
    lblCaption->clear();
    lblError->hide();
    edCommentary->clear();
  }
}

void TSlideShowForm::FTimerTimer()
{
  const int count = FDisc.PhotoCount(FAlbum);
  if (FIndex < 0 || FIndex >= count) return;
  const int first = FDisc.FirstPhoto(FAlbum);
  TPhotoRecord photo;
  // A record that can no longer be read shows as a photo without texts whose picture fails.
  FDisc.ReadPhoto(first + FIndex, photo);
  lblCaption->setText(StoredQText(photo.Caption));
  edCommentary->setPlainText(QString::fromStdString(JoinLines(photo.Notes(), "\n")));
  lblImageCount->setText(QString("Image %1 of %2").arg(FIndex + 1).arg(count));
  FIndex = FIndex + 1 < count ? FIndex + 1 : 0;
  ShowSlide(photo.ImageFile, FDisc.ImageFile(first + FIndex));
  lblImageCount->repaint();
}

TPrefetch::TLoad TSlideShowForm::SlideLoad(const std::string& imageFile) const
{
  // A slide fits the view by its width or by its height; a square of the view's longer side
  // covers either, so the DCT-scaled decode is never enlarged.
  const qreal ratio = FImgView->devicePixelRatioF();
  const int side = int(std::max(FImgView->width(), FImgView->height()) * ratio);
  return [root = FRootDir, imageFile, side](TShownPhoto& into) {
    LoadDiscImage(root, imageFile, into.Bitmap, {side, side});
  };
}

void TSlideShowForm::ShowSlide(const std::string& imageFile, const std::string& nextFile)
{
  // The key names the view's size too: a slide decoded for a smaller window is not reused.
  const auto key = [this](const std::string& file) {
    return file + "@" + std::to_string(FImgView->width()) + "x" + std::to_string(FImgView->height());
  };
  TBitmap32 spare;
  try {
    TShownPhoto slide = FPrefetch.Take(key(imageFile), SlideLoad(imageFile));
    spare = FImgView->ExchangeBitmap(std::move(slide.Bitmap), std::move(slide.Halvings));
    lblError->hide();
  } catch (const std::exception& error) {
    // Shown beside the photo's caption until the next photo: a modal box per tick would pile
    // up while nobody answers it.
    FImgView->SetBitmap(TBitmap32());
    lblError->setText(MessageText(error.what()));
    lblError->show();
  }
  FPrefetch.Start(key(nextFile), SlideLoad(nextFile), std::move(spare));
  const TBitmap32& image = FImgView->Bitmap();
  if (image.Empty()) return;
  FImgView->SetScale(image.Width() > image.Height() ? FitScale(FImgView->FitArea().width(), image.Width())
                                                    : FitScale(FImgView->FitArea().height(), image.Height()));
}

void TSlideShowForm::btnCloseClick()
{
  FTimer->stop();
  close();
}

} // namespace pv::viewer
