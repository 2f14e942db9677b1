#include "cdcreate/cdform.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "cdcreate/albumlistbox.h"
#include "cdcreate/cdsizeform.h"
#include "cdcreate/space.h"
#include "cdcreate/viewerfiles.h"
#include "platform/files.h"
#include "platform/ospath.h"
#include "settings/prefs.h"
#include "webviewer/albumscript.h"
#include "widgets/help.h"
#include "widgets/hint.h"
#include "widgets/programicons.h"

namespace pv {

namespace {

// Lets the window's events run for a while, so it stays responsive during a wait.
void Pause(int ms)
{
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int ClampToInt(int64_t value)
{
  return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX));
}

QLabel* Heading(const QString& text)
{
  auto* label = new QLabel(text);
  label->setFrameShape(QFrame::StyledPanel);
  return label;
}

} // namespace

TCDForm::TCDForm(QWidget* owner, TDiscBurner& burner, const std::string& albumFolder, const std::string& imageFolder,
                 const std::string& thumbFolder, const std::string& viewerFile)
    : QDialog(owner),
      FBurner(burner),
      FAlbumFolder(albumFolder),
      FImageFolder(imageFolder),
      FThumbFolder(thumbFolder),
      FViewerFile(viewerFile),
      FWriter(burner, FDispatcher)
{
  CreateControls();
  FormCreate();
}

TCDForm::~TCDForm() = default;

void TCDForm::CreateControls()
{
  setWindowTitle("Create a CD");
  resize(517, 450);
  setMinimumSize(450, 250);
  setSizeGripEnabled(true);

  FAlbumPanel = new QWidget;
  FAlbumPanel->setMinimumWidth(200);
  auto* albumLayout = new QVBoxLayout(FAlbumPanel);
  albumLayout->setContentsMargins(0, 0, 0, 0);
  albumLayout->addWidget(Heading("Available Albums (drag to layout)"));
  LBAlbums = new TAlbumListBox;
  SetHint(LBAlbums, "Albums in current \"base folder\"");
  albumLayout->addWidget(LBAlbums, 1);
  btnCopyAll = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), "&Add All");
  SetHint(btnCopyAll, "Put all albums into layout");
  albumLayout->addWidget(btnCopyAll);

  auto* layoutPanel = new QWidget;
  auto* rightLayout = new QVBoxLayout(layoutPanel);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(Heading("CD Layout (write to CD)"));
  LBLayout = new TAlbumListBox;
  SetHint(LBLayout, "Albums to write to CD");
  rightLayout->addWidget(LBLayout, 1);
  btnRemoveAll = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), "&Remove All");
  SetHint(btnRemoveAll, "Clear albums from layout");
  rightLayout->addWidget(btnRemoveAll);

  FSplitter = new QSplitter(Qt::Horizontal);
  FSplitter->setHandleWidth(4);
  FSplitter->setChildrenCollapsible(false);
  FSplitter->addWidget(FAlbumPanel);
  FSplitter->addWidget(layoutPanel);

  FProgress = new QProgressBar;
  FProgress->setFormat("%p%");
  lblUsed = new QLabel;
  lblAvailable = new QLabel;
  lblAvailable->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblMessage = new QLabel;
  QFont bold = lblMessage->font();
  bold.setBold(true);
  lblMessage->setFont(bold);
  QPalette red = lblMessage->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lblMessage->setPalette(red);
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  edTitle = new QLineEdit;
  edTitle->setMaxLength(32);
  SetHint(edTitle, "Enter a title for the CD");
  cxTestBurn = new QCheckBox("&Test Write");
  SetHint(cxTestBurn, "Test writing to CD");
  cxISOFile = new QCheckBox("Create ISO File");
  SetHint(cxISOFile, "Create CD image file");
  cxFolder = new QCheckBox("Create Folder");
  SetHint(cxFolder, "Write the CD's files into a new folder, for a USB stick or a web space");
  sbHelp = new QToolButton;
  sbHelp->setIcon(ProgramIcon("help"));
  sbHelp->setAutoRaise(true);
  SetHint(sbHelp, "Pictorvale Help|Pictorvale Help");
  btnAbort = new QPushButton("&Abort Write");
  SetHint(btnAbort, "Stop writing the CD or ISO file");
  btnAbort->hide();
  btnBurn = new QPushButton("&Write CD");
  SetHint(btnBurn, "Write albums to CD or ISO file");
  btnBurn->setEnabled(false);
  btnClose = new QPushButton("&Close");
  SetHint(btnClose, "Close this window");
  for (QPushButton* button : {btnCopyAll, btnRemoveAll, btnAbort, btnBurn, btnClose}) button->setAutoDefault(false);

  FSaveDialog = new QFileDialog(this, "Save CD Image");
  FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  FSaveDialog->setDefaultSuffix("iso");
  FSaveDialog->setNameFilter("CD Image (ISO) files (*.iso)");

  auto* figures = new QHBoxLayout;
  figures->addWidget(lblUsed);
  figures->addStretch();
  figures->addWidget(lblAvailable);
  auto* title = new QHBoxLayout;
  title->addWidget(new QLabel("Title for CD:"));
  title->addWidget(edTitle, 1);
  title->addWidget(cxTestBurn);
  title->addWidget(cxISOFile);
  title->addWidget(cxFolder);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnAbort);
  buttons->addWidget(btnBurn);
  buttons->addWidget(btnClose);
  auto* main = new QVBoxLayout(this);
  main->addWidget(FSplitter, 1);
  main->addWidget(FProgress);
  main->addLayout(figures);
  main->addWidget(lblMessage);
  main->addLayout(title);
  main->addLayout(buttons);

  FTimer.setInterval(1000);
  connect(&FTimer, &QTimer::timeout, this, &TCDForm::FTimerTimer);
  connect(btnCopyAll, &QPushButton::clicked, this, &TCDForm::btnCopyAllClick);
  connect(btnRemoveAll, &QPushButton::clicked, this, &TCDForm::btnRemoveAllClick);
  connect(btnBurn, &QPushButton::clicked, this, &TCDForm::btnBurnClick);
  // An image file or a folder, not both; a folder wins over an image file forced by a missing writer.
  connect(cxFolder, &QCheckBox::toggled, this, [this](bool on) {
    if (on && cxISOFile->isEnabled()) cxISOFile->setChecked(false);
  });
  connect(cxISOFile, &QCheckBox::toggled, this, [this](bool on) {
    if (on) cxFolder->setChecked(false);
  });
  connect(btnAbort, &QPushButton::clicked, this, &TCDForm::btnAbortClick);
  connect(btnClose, &QPushButton::clicked, this, &TCDForm::reject);
  connect(sbHelp, &QToolButton::clicked, this, [this] { ShowHelpContents(this); });
  for (TAlbumListBox* list : {LBAlbums, LBLayout})
    connect(list, &TAlbumListBox::ItemDropped, this,
            [this, list](TAlbumListBox* source, int row) { LBDragDrop(list, source, row); });

  TWindowPlacement placement;
  if (ReadWindowPlacement("CDWindow", placement) && placement.Width > 0 && placement.Height > 0) {
    setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
    if (placement.State == 2) setWindowState(Qt::WindowMaximized);
  }
}

void TCDForm::FormCreate()
{
  lblUsed->setText("Used: 0.00");
  lblAvailable->setText("Available: 0.00");
  lblMessage->clear();
  FActivated = false;
  FAlbums = LoadAlbums(FAlbumFolder);
  FillAlbumList();
  if (!FBurner.ASPIInitialized()) {
    cxISOFile->setChecked(true);
    cxISOFile->setEnabled(false);
  }
  FWriter.OnAdding = [this](const std::string& name) {
    lblMessage->setText(QString::fromStdString("Adding " + name + " to CD layout"));
    QCoreApplication::processEvents();
  };
  FWriter.OnFinalizing = [this] {
    lblMessage->setText("Finalizing Track...");
    QCoreApplication::processEvents();
  };
  FWriter.OnDone = [this](const std::string& text, bool) { BurnerWriteDone(text); };
}

void TCDForm::FillAlbumList()
{
  for (const auto& album : FAlbums) LBAlbums->AddAlbum(album.get());
}

void TCDForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // The capacity is found once the window is on the screen, as its questions need it there.
  if (!FActivated) QTimer::singleShot(0, this, &TCDForm::FormActivate);
}

void TCDForm::FormActivate()
{
  if (FActivated) return;
  FActivated = true;

  TFileStatus viewer;
  if (!FileStatusOf(FViewerFile, viewer) || !viewer.Regular) {
    QMessageBox::critical(this, "Pictorvale",
                          QString::fromStdString("Cannot open the viewer program " + FViewerFile +
                                                 ".\nDiscs need it: reinstall Pictorvale."));
    return;
  }
  FBaseSectors = BaseSectorsFor(viewer.Size) + static_cast<uint32_t>(WebViewerSectors(WebViewerFolder(FViewerFile)) +
                                                                     ViewerCompanionSectors(FViewerFile));

  const TPrefs prefs;
  if (!prefs.CDRDrive.empty()) {
    FBurner.SelectDriveLetter(prefs.CDRDrive[0]);
    const int answer = Ask("Insert Blank CD",
                           QString::fromStdString("Please place a blank CD into drive " + prefs.CDRDrive +
                                                  "\nso that Pictorvale can determine\nthe amount of available "
                                                  "space.\n\nIf you click Cancel here, a 650MB CD-R is assumed"),
                           QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok && WaitForDisc() == TWaitResult::Ready) {
      lblMessage->setText("Checking CD-R size...");
      FCapacity = FBurner.GetFreeBlocks();
      // Where the drive cannot simulate, a "test" would really write the disc.
      if (!FBurner.CanTestWrite(FBurner.GetDiscType())) {
        cxTestBurn->setChecked(false);
        cxTestBurn->setEnabled(false);
      }
      // A closed or used disc has no free blocks; the figures alone would not tell why.
      if (FCapacity == 0) lblMessage->setText(QString::fromStdString("The disc in drive " + prefs.CDRDrive + " is not blank."));
      else lblMessage->clear();
      FBurner.PreventAllowRemoval(true);
    } else {
      FCapacity = AssumedCapacity;
      lblMessage->setText("Assuming 650 MB CD-R");
      // Only a request to close the window ends the wait for the disc.
      if (answer == QMessageBox::Ok) QTimer::singleShot(0, this, &TCDForm::reject);
    }
  } else {
    cxISOFile->setChecked(true);
    cxISOFile->setEnabled(false);
    TCDSizeForm size(this);
    if (size.exec() == QDialog::Accepted) {
      FCapacity = CapacityForMegabytes(static_cast<uint32_t>(size.Megabytes()));
    } else {
      FCapacity = AssumedCapacity;
      lblMessage->setText("Assuming 650 MB CD-R");
    }
  }
  ShowCapacityBar();
  UpdateSpaceLabels();
}

void TCDForm::ShowCapacityBar()
{
  FProgress->setMaximum(std::max(1, ClampToInt(FCapacity)));
}

TCDForm::TWaitResult TCDForm::WaitForDisc(int limitMs)
{
  FWaiting = true;
  FStopWaiting = false;
  QElapsedTimer waited;
  waited.start();
  TWaitResult result = TWaitResult::Ready;
  while (!FBurner.TestUnitReady(5000)) {
    if (FStopWaiting) {
      result = TWaitResult::GaveUp;
      break;
    }
    if (limitMs >= 0 && waited.elapsed() >= limitMs) {
      result = TWaitResult::TimedOut;
      break;
    }
    lblMessage->setText("Waiting for CD to be ready...");
    Pause(500);
  }
  FWaiting = false;
  return result;
}

bool TCDForm::OfferToBlank()
{
  if (FBurner.GetDiscType() != dtCDRW || !FBurner.RefreshDiscInformation() || (FBurner.DiscInformation[2] & 0x03) == 0)
    return true;
  if (Ask("Pictorvale", "The CD-RW is not blank. Erase it and write the new CD?", QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return false;
  lblMessage->setText("Erasing the CD-RW...");
  FProgress->setMaximum(100);
  FProgress->setValue(0);
  const bool erased = FBurner.EraseDisc(false, [this](int percent) {
    FProgress->setValue(percent);
    QCoreApplication::processEvents();
  });
  if (!erased) QMessageBox::critical(this, "Pictorvale", QString::fromStdString("ERASE ERROR [" + FBurner.LastError + "]"));
  return erased;
}

int TCDForm::Ask(const QString& caption, const QString& text, int buttons)
{
  QMessageBox box(QMessageBox::NoIcon, caption, text, static_cast<QMessageBox::StandardButtons>(buttons), this);
  return box.exec();
}

void TCDForm::UpdateSpaceLabels()
{
  const std::vector<TAlbum*> layout = LBLayout->Albums();
  const int64_t used = LayoutSectors(FBaseSectors, {layout.begin(), layout.end()});
  FProgress->setValue(std::min(ClampToInt(used), FProgress->maximum()));
  lblUsed->setText(QString::fromStdString(UsedText(used)));
  lblAvailable->setText(QString::fromStdString(AvailableText(FCapacity, used)));
  btnBurn->setEnabled(!layout.empty());
}

void TCDForm::LBDragDrop(TAlbumListBox* target, TAlbumListBox* source, int row)
{
  QTreeWidgetItem* item = source->currentItem();
  if (!item || FBusy) return;
  if (source == target) {
    const int from = source->indexOfTopLevelItem(item);
    const int to = row < 0 ? source->topLevelItemCount() - 1 : row;
    if (from == to) return;
    source->insertTopLevelItem(to, source->takeTopLevelItem(from));
    source->setCurrentItem(item);
    UpdateSpaceLabels();
    return;
  }
  target->AddAlbum(source->AlbumAt(source->indexOfTopLevelItem(item)));
  delete item;
  UpdateSpaceLabels();
}

void TCDForm::btnCopyAllClick()
{
  for (TAlbum* album : LBAlbums->Albums()) LBLayout->AddAlbum(album);
  LBAlbums->clear();
  UpdateSpaceLabels();
}

void TCDForm::btnRemoveAllClick()
{
  for (TAlbum* album : LBLayout->Albums()) LBAlbums->AddAlbum(album);
  LBLayout->clear();
  UpdateSpaceLabels();
}

void TCDForm::FTimerTimer()
{
  FProgress->setValue(std::min(ClampToInt(FBurner.BytesWritten() / SectorSize), FProgress->maximum()));
  FProgress->repaint();
}

void TCDForm::SetBusy(bool busy)
{
  if (busy == FBusy) return;
  FBusy = busy;
  for (QWidget* control : {static_cast<QWidget*>(LBAlbums), static_cast<QWidget*>(LBLayout),
                           static_cast<QWidget*>(btnCopyAll), static_cast<QWidget*>(btnRemoveAll),
                           static_cast<QWidget*>(btnBurn), static_cast<QWidget*>(btnClose)})
    control->setEnabled(!busy);
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

void TCDForm::RestoreIdleState()
{
  btnAbort->hide();
  SetBusy(false);
}

void TCDForm::btnBurnClick()
{
  const bool toFolder = cxFolder->isChecked();
  const bool toImageFile = toFolder || cxISOFile->isChecked();
  std::string isoFile;
  if (toFolder && !FFolderDialog) {
    // Made when first needed: a file dialog is slow to build, and most discs are no folders.
    FFolderDialog = new QFileDialog(this, "Create Folder");
    FFolderDialog->setAcceptMode(QFileDialog::AcceptSave);
    FFolderDialog->setFileMode(QFileDialog::AnyFile);
  }
  if (toImageFile) {
    QFileDialog* dialog = toFolder ? FFolderDialog : FSaveDialog;
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    isoFile = dialog->selectedFiles().front().toStdString();
  }
  SetBusy(true);
  lblMessage->clear();  // the last write's result is over
  QCoreApplication::processEvents();

  // A disc without its viewer shows nothing on another computer.
  if (!FileExists(FViewerFile)) {
    QMessageBox::critical(this, "Pictorvale", QString::fromStdString(ViewerMissingText(FViewerFile) + "\nReinstall Pictorvale."));
    RestoreIdleState();
    return;
  }
  const TPrefs prefs;
  const bool testWrite = cxTestBurn->isChecked();
  if (!toImageFile) {
    FWriter.SelectWriter(prefs.CDRDrive.empty() ? '\0' : prefs.CDRDrive[0], testWrite);
    lblMessage->setText("Waiting for CD to be ready...");
    // The abort button is the way out of the waits; the window stays responsive in them.
    btnAbort->show();
    TWaitResult ready = WaitForDisc(10000);
    if (ready == TWaitResult::TimedOut) {
      btnAbort->hide();
      const int answer = Ask("Insert Blank CD", "Make sure a blank CD-R is in the CD-R/RW drive.\nClick Ok to write",
                             QMessageBox::Ok | QMessageBox::Cancel);
      btnAbort->setVisible(answer == QMessageBox::Ok);
      ready = answer == QMessageBox::Ok ? WaitForDisc() : TWaitResult::GaveUp;
    }
    btnAbort->hide();
    if (ready != TWaitResult::Ready) {
      lblMessage->clear();
      RestoreIdleState();
      return;
    }
    if (!OfferToBlank()) {
      lblMessage->clear();
      RestoreIdleState();
      return;
    }
  }
  lblMessage->setText("Preparing files for writing...");
  lblMessage->repaint();

  const std::vector<TAlbum*> layout = LBLayout->Albums();
  try {
    FWriter.Prepare({edTitle->text().toStdString(), FViewerFile, FImageFolder, FThumbFolder, {layout.begin(), layout.end()}},
                    toImageFile, testWrite);
  } catch (const std::exception& error) {
    lblMessage->clear();
    QMessageBox::critical(this, "Pictorvale", QString::fromStdString(error.what()));
    RestoreIdleState();
    return;
  }
  if (!toImageFile && !FWriter.FitsOnDisc()) {
    Ask("Layout Error", "Not enough free space on CD!", QMessageBox::Ok);
    lblMessage->clear();
    FWriter.Discard();
    RestoreIdleState();
    return;
  }
  FProgress->setMaximum(ClampToInt(toFolder ? SectorsFor(LayoutBytes(FBurner)) : FBurner.TotalSectors()));
  FProgress->setValue(0);
  btnAbort->show();
  lblMessage->setText(toImageFile ? QString::fromStdString("Creating " + isoFile) : QString("Writing the CD"));
  if (toFolder) {
    // Copied here; the window runs between the files, so the abort button stays alive.
    FWriter.WriteFolder(isoFile, [this](int64_t done, int64_t) {
      FProgress->setValue(ClampToInt(SectorsFor(done)));
      QCoreApplication::processEvents();
      return true;
    });
    return;
  }
  FTimer.start();
  // The data flows once these return; a write that failed to start has already ended.
  if (toImageFile) FWriter.StartImageFile(isoFile);
  else FWriter.StartDisc();
}

void TCDForm::btnAbortClick()
{
  if (FWaiting) FStopWaiting = true;
  else FWriter.Abort();
  btnAbort->hide();
}

void TCDForm::BurnerWriteDone(const std::string& text)
{
  FTimer.stop();
  FTimerTimer();
  QApplication::beep();
  // Back to the disc's capacity, so the next layout shows its fill of the disc.
  ShowCapacityBar();
  FProgress->setValue(0);
  btnAbort->hide();
  SetBusy(false);
  QCoreApplication::processEvents();
  lblMessage->setText(QString::fromStdString(text));
  btnBurn->setEnabled(!LBLayout->Albums().empty());
}

void TCDForm::reject()
{
  // A close request ends a wait for the disc; a write must run to its end.
  if (FWaiting) {
    FStopWaiting = true;
    return;
  }
  if (!FBusy) QDialog::reject();
}

void TCDForm::done(int result)
{
  FormClose();
  QDialog::done(result);
}

void TCDForm::FormClose()
{
  FTimer.stop();
  const QRect normal = normalGeometry();
  WriteWindowPlacement("CDWindow", {normal.x(), normal.y(), normal.width(), normal.height(),
                                    isMaximized() ? 2 : isMinimized() ? 1 : 0});
}

void TCDForm::resizeEvent(QResizeEvent* event)
{
  QDialog::resizeEvent(event);
  const int half = (width() - FSplitter->handleWidth()) / 2;
  FSplitter->setSizes({half, half});
}

void TCDForm::keyReleaseEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F1) ShowHelpContents(this);
  QDialog::keyReleaseEvent(event);
}

int ShowCDWindow(QWidget* parent, TDiscBurner& burner, const std::string& albumDir, const std::string& imageDir,
                 const std::string& thumbDir)
{
  TCDForm form(parent, burner, albumDir, imageDir, thumbDir,
               ViewerFileIn(QCoreApplication::applicationDirPath().toStdString()));
  return form.exec();
}

} // namespace pv
