#include "viewer/slideshowform.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <random>
#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/files.h"
#include "viewer/disc.h"
#include "widgets/imageview.h"
#include "widgets/keys.h"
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

  auto* Panel3 = FNotesPanel = new QWidget;
  Panel3->setFixedWidth(181);
  auto* notes = new QVBoxLayout(Panel3);
  // The memo keeps 10 pixels to the panel's right edge.
  notes->setContentsMargins(8, 4, 10, 4);
  edCommentary = new QPlainTextEdit;
  edCommentary->setReadOnly(true);
  notes->addWidget(new QLabel("Notes about photo:"));
  notes->addWidget(edCommentary, 1);

  // The whole picture, as large as the view allows, also after the view changes its size.
  FImgView = new TImageView;
  FImgView->SetImageFit(ifFitWindow);
  QPalette silver = FImgView->viewport()->palette();
  silver.setColor(QPalette::Dark, QColor(192, 192, 192));
  FImgView->viewport()->setPalette(silver);

  auto* Panel1 = FControlPanel = new QWidget;
  Panel1->setFixedHeight(41);
  auto* bottom = new QHBoxLayout(Panel1);
  udInterval = new QSpinBox;
  udInterval->setRange(5, 100);
  udInterval->setSingleStep(5);
  udInterval->setValue(5);
  cxAllAlbums = new QCheckBox("&All albums");
  cxShuffle = new QCheckBox("S&huffle");
  btnStartShow = new QPushButton("Start Slide Show");
  btnClose = new QPushButton("&Close");
  bottom->addWidget(new QLabel("Interval between images (seconds):"));
  bottom->addWidget(udInterval);
  bottom->addSpacing(16);
  bottom->addWidget(cxAllAlbums);
  bottom->addWidget(cxShuffle);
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

  FullScreenAction = new QAction("Full Screen", this);
  FullScreenAction->setShortcuts(FullScreenKeys());
  addAction(FullScreenAction);
  connect(FullScreenAction, &QAction::triggered, this, [this] { SetFullScreen(!isFullScreen()); });

  FTimer = new QTimer(this);
  connect(FTimer, &QTimer::timeout, this, &TSlideShowForm::FTimerTimer);
  connect(btnStartShow, &QPushButton::clicked, this, &TSlideShowForm::btnStartShowClick);
  connect(btnClose, &QPushButton::clicked, this, &TSlideShowForm::btnCloseClick);
}

void TSlideShowForm::PlanShow()
{
  FFirst = cxAllAlbums->isChecked() ? 0 : FDisc.FirstPhoto(FAlbum);
  FCount = cxAllAlbums->isChecked() ? FDisc.TotalPhotos() : FDisc.PhotoCount(FAlbum);
  FOrder.clear();
  if (!cxShuffle->isChecked()) return;
  FOrder.resize(std::size_t(FCount));
  std::iota(FOrder.begin(), FOrder.end(), std::uint32_t(FFirst));
  std::shuffle(FOrder.begin(), FOrder.end(), std::mt19937(std::random_device()()));
}

int TSlideShowForm::PhotoAt(int position) const
{
  return FOrder.empty() ? FFirst + position : int(FOrder[std::size_t(position)]);
}

void TSlideShowForm::btnStartShowClick()
{
  if (!FRunning) {
    PlanShow();
    if (FCount == 0) return;
    FTimer->setInterval(udInterval->value() * 1000);
    btnStartShow->setText("Stop Slide Show");
    FRunning = true;
    FIndex = 0;
    lblImageCount->clear();
    lblImageCount->show();
    SetFullScreen(true);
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
  if (FIndex < 0 || FIndex >= FCount) return;
  const int shown = PhotoAt(FIndex);
  TPhotoRecord photo;
  // A record that can no longer be read shows as a photo without texts whose picture fails.
  FDisc.ReadPhoto(shown, photo);
  lblCaption->setText(StoredQText(photo.Caption));
  edCommentary->setPlainText(QString::fromStdString(JoinLines(photo.Notes(), "\n")));
  lblImageCount->setText(QString("Image %1 of %2").arg(FIndex + 1).arg(FCount));
  FIndex = FIndex + 1 < FCount ? FIndex + 1 : 0;
  ShowSlide(photo.ImageFile, FDisc.ImageFile(PhotoAt(FIndex)));
  lblImageCount->repaint();
}

TPrefetch::TLoad TSlideShowForm::SlideLoad(const std::string& imageFile) const
{
  // Decoded for the whole screen rather than the view, which may grow to it (full screen)
  // without a new decode; the DCT-scaled decode then never needs enlarging.
  const QSize screen = FImgView->screen()->size() * FImgView->devicePixelRatioF();
  return [root = FRootDir, imageFile, screen](TShownPhoto& into) {
    LoadDiscImage(root, imageFile, into.Bitmap, {screen.width(), screen.height()});
  };
}

void TSlideShowForm::ShowSlide(const std::string& imageFile, const std::string& nextFile)
{
  TBitmap32 spare;
  try {
    TShownPhoto slide = FPrefetch.Take(imageFile, SlideLoad(imageFile));
    spare = FImgView->ExchangeBitmap(std::move(slide.Bitmap), std::move(slide.Halvings));
    lblError->hide();
  } catch (const std::exception& error) {
    // Shown beside the photo's caption until the next photo: a modal box per tick would pile
    // up while nobody answers it.
    FImgView->SetBitmap(TBitmap32());
    lblError->setText(MessageText(error.what()));
    lblError->show();
  }
  FPrefetch.Start(nextFile, SlideLoad(nextFile), std::move(spare));
}

void TSlideShowForm::SetFullScreen(bool on)
{
  setWindowState(on ? windowState() | Qt::WindowFullScreen : windowState() & ~Qt::WindowFullScreen);
}

void TSlideShowForm::changeEvent(QEvent* event)
{
  if (event->type() == QEvent::WindowStateChange) {
    FNotesPanel->setVisible(!isFullScreen());
    FControlPanel->setVisible(!isFullScreen());
  }
  QDialog::changeEvent(event);
}

void TSlideShowForm::keyPressEvent(QKeyEvent* event)
{
  // Escape leaves full screen first; in the window it closes the show, as in any dialog.
  if (event->matches(QKeySequence::Cancel) && isFullScreen()) {
    SetFullScreen(false);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TSlideShowForm::btnCloseClick()
{
  FTimer->stop();
  close();
}

} // namespace pv::viewer
