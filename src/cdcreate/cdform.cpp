/*
 * Runs the dialog in which albums are moved between a list of available ones and a CD layout, and
 * the layout is written to a disc, an image file or a folder. Construction builds the controls and
 * loads the albums; the first show queues FormActivate, which finds the fixed share of a disc and
 * its capacity, both in sectors. btnBurnClick locks the window, prepares the writer and starts it,
 * and BurnerWriteDone unlocks the window at the end. Waits and long steps run window events in
 * between, so a handler can be entered in the middle of another one: FBusy marks a write and
 * FWaiting a wait for the disc.
 */
#include "cdcreate/cdform.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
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
  // A nested loop: clicks and close requests are handled inside it, so state such as FStopWaiting
  // may have changed when it returns.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int ClampToInt(int64_t value)
{
  // Progress bars count in int, sector figures in 64 bits: -5 becomes 0, and 3,000,000,000 becomes
  // 2,147,483,647.
  return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX));
}

QLabel* Heading(const QString& text)
{
  // Made without a parent; the layout the caller adds it to gives it one, and with that an owner.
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
  // The controls come first: FormCreate sets their texts and fills the album list.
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
  // Album and file names appear in messages; as plain text, a name with markup characters is shown
  // as it is.
  lblMessage->setTextFormat(Qt::PlainText);
  // The label's text has no say in its width, so a message with a long path does not widen the
  // window.
  lblMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  edTitle = new QLineEdit;
  edTitle->setMaxLength(32);
  // Room for a whole title of ordinary letters.
  edTitle->setMinimumWidth(edTitle->fontMetrics().averageCharWidth() * 34 + 12);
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
  // Nothing can be written yet; UpdateSpaceLabels enables the button once the layout holds an
  // album.
  btnBurn->setEnabled(false);
  btnClose = new QPushButton("&Close");
  SetHint(btnClose, "Close this window");
  // Buttons of a dialog are auto-default in Qt: without this, Enter in the title field would press
  // one of them.
  for (QPushButton* button : {btnCopyAll, btnRemoveAll, btnAbort, btnBurn, btnClose}) button->setAutoDefault(false);

  FSaveDialog = new QFileDialog(this, "Save CD Image");
  FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one: "holiday" becomes "holiday.iso".
  FSaveDialog->setDefaultSuffix("iso");
  FSaveDialog->setNameFilter("CD Image (ISO) files (*.iso)");

  auto* figures = new QHBoxLayout;
  figures->addWidget(lblUsed);
  figures->addStretch();
  figures->addWidget(lblAvailable);
  auto* title = new QHBoxLayout;
  title->addWidget(new QLabel("Title for CD:"));
  title->addWidget(edTitle, 1);
  auto* choices = new QHBoxLayout;
  choices->addWidget(cxTestBurn);
  choices->addWidget(cxISOFile);
  choices->addWidget(cxFolder);
  choices->addStretch();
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
  main->addLayout(choices);
  main->addLayout(buttons);

  FTimer.setInterval(1000);
  connect(&FTimer, &QTimer::timeout, this, &TCDForm::FTimerTimer);
  connect(btnCopyAll, &QPushButton::clicked, this, &TCDForm::btnCopyAllClick);
  connect(btnRemoveAll, &QPushButton::clicked, this, &TCDForm::btnRemoveAllClick);
  connect(btnBurn, &QPushButton::clicked, this, &TCDForm::btnBurnClick);
  // An image file or a folder, not both; a folder wins over an image file forced by a missing writer.
  // The button and the figures follow the target: a disc, an image file or a folder.
  connect(cxFolder, &QCheckBox::toggled, this, [this](bool on) {
    if (on && cxISOFile->isEnabled()) cxISOFile->setChecked(false);
    btnBurn->setText(on ? "Create &Folder" : "&Write CD");
    // Before FormActivate has run there is no capacity or fixed share to compute figures from.
    if (FActivated && !FBusy) UpdateSpaceLabels();
  });
  // During a write the figures and the buttons stay as the write has them.
  connect(cxISOFile, &QCheckBox::toggled, this, [this](bool on) {
    // The two handlers do not chase each other: clearing one box calls its handler with false, and
    // that branch leaves the other box alone.
    if (on) cxFolder->setChecked(false);
    if (FActivated && !FBusy) UpdateSpaceLabels();
  });
  connect(btnAbort, &QPushButton::clicked, this, &TCDForm::btnAbortClick);
  // Goes through the overridden reject, so the button obeys the same rules during a wait or a
  // write as closing the window does.
  connect(btnClose, &QPushButton::clicked, this, &TCDForm::reject);
  connect(sbHelp, &QToolButton::clicked, this, [this] { ShowHelpContents(this); });
  for (TAlbumListBox* list : {LBAlbums, LBLayout}) {
    connect(list, &TAlbumListBox::ItemDropped, this,
            [this, list](TAlbumListBox* source, int row) { LBDragDrop(list, source, row); });
    // A double click moves the album to the other list, as a drag there would.
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list](QTreeWidgetItem* item) {
      if (!FBusy) MoveAlbum(list, item);
    });
  }
  FDiscTimer.setInterval(1000);
  connect(&FDiscTimer, &QTimer::timeout, this, &TCDForm::WatchForBlankDisc);

  TWindowPlacement placement;
  // Without a stored placement, or with one of no size, the default size set above stays.
  if (ReadWindowPlacement("CDWindow", placement) && placement.Width > 0 && placement.Height > 0) {
    setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
    // The state numbers are those FormClose writes. The stored rectangle is that of the normal
    // window, so leaving the maximized state returns to it.
    if (placement.State == 2) setWindowState(Qt::WindowMaximized);
  }
}

void TCDForm::FormCreate()
{
  lblUsed->setText("Used: 0.00");
  lblAvailable->setText("Available: 0.00");
  lblMessage->clear();
  FActivated = false;
  // FAlbums owns the albums for the life of the dialog. The lists only hold pointers into it, so
  // it must not be reloaded while they have rows.
  FAlbums = LoadAlbums(FAlbumFolder);
  FillAlbumList();
  if (!FBurner.ASPIInitialized()) {
    // Checked and locked, the box leaves an image file as the target whenever no folder is chosen.
    // The change does not reach the figures, as FActivated is still false.
    cxISOFile->setChecked(true);
    cxISOFile->setEnabled(false);
  }
  // These callbacks touch widgets, so they must be called on the window's own thread. They run the
  // pending events by hand because the work that calls them may keep that thread from its event
  // loop, and the message would not be painted.
  FWriter.OnAdding = [this](const std::string& name) {
    SetMessage(QString::fromStdString("Adding " + name + " to CD layout"));
    QCoreApplication::processEvents();
  };
  FWriter.OnFinalizing = [this] {
    SetMessage("Finalizing Track...");
    QCoreApplication::processEvents();
  };
  FWriter.OnDone = [this](const std::string& text, bool failed) { BurnerWriteDone(text, failed); };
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
  // Two shows before the first queued call has run queue two calls; the second ends here.
  if (FActivated) return;
  // Set before the questions below, whose nested event loops may deliver another show event.
  FActivated = true;

  TFileStatus viewer;
  // A directory of that name is refused as well.
  if (!FileStatusOf(FViewerFile, viewer) || !viewer.Regular) {
    QMessageBox::critical(this, "Pictorvale",
                          QString::fromStdString("Cannot open the viewer program " + FViewerFile +
                                                 ".\nDiscs need it: reinstall Pictorvale."));
    return;
  }
  // The share of a disc that does not depend on the albums: the viewer, the web viewer and the
  // viewer's companions. LayoutSectors counts it into each layout.
  FBaseSectors = BaseSectorsFor(viewer.Size) + static_cast<uint32_t>(WebViewerSectors(WebViewerFolder(FViewerFile)) +
                                                                     ViewerCompanionSectors(FViewerFile));

  const TPrefs prefs;
  if (!prefs.CDRDrive.empty()) {
    FBurner.SelectDriveLetter(prefs.CDRDrive[0]);
    // A writable disc already in the drive is measured without a question.
    int answer = QMessageBox::Ok;
    bool measure = WritableDiscSectors() > 0;
    if (!measure) {
      answer = Ask("Insert Blank CD",
                   QString::fromStdString("Please place a blank CD into drive " + prefs.CDRDrive +
                                          "\nso that Pictorvale can determine\nthe amount of available "
                                          "space.\n\nIf you click Cancel here, a 650MB CD-R is assumed"),
                   QMessageBox::Ok | QMessageBox::Cancel);
      // After Cancel the wait is skipped, and the code below falls back to the assumed capacity.
      measure = answer == QMessageBox::Ok && WaitForDisc() == TWaitResult::Ready;
    }
    if (measure) {
      MeasureDisc(prefs.CDRDrive);
    } else {
      FCapacity = AssumedCapacity;
      SetMessage("Assuming 650 MB CD-R");
      // Only a request to close the window ends the wait for the disc.
      if (answer == QMessageBox::Ok) QTimer::singleShot(0, this, &TCDForm::reject);
    }
  } else {
    // With no drive in the preferences there is nothing to measure: the target is an image file
    // unless a folder is chosen, and the user names the size to plan for.
    cxISOFile->setChecked(true);
    cxISOFile->setEnabled(false);
    TCDSizeForm size(this);
    if (size.exec() == QDialog::Accepted) {
      FCapacity = CapacityForMegabytes(static_cast<uint32_t>(size.Megabytes()));
    } else {
      FCapacity = AssumedCapacity;
      SetMessage("Assuming 650 MB CD-R");
    }
  }
  UpdateSpaceLabels();
}

void TCDForm::SetMessage(const QString& text, bool error)
{
  // The normal colour is taken from the dialog, not from the label, so the message after an error
  // loses the red again.
  QPalette palette = lblMessage->palette();
  palette.setColor(QPalette::WindowText, error ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
  lblMessage->setPalette(palette);
  lblMessage->setText(text);
}

// Gives 0 both for a drive that is not ready and for a disc without free blocks; FormActivate asks
// for a blank disc in either case.
uint32_t TCDForm::WritableDiscSectors()
{
  // A changed disc is reported once before the drive answers ready.
  if (!FBurner.TestUnitReady(5000) && !FBurner.TestUnitReady(5000)) return 0;
  return FBurner.GetFreeBlocks();
}

// Needs a ready disc. It sets the capacity and whether a test write is offered, but not the
// figures: callers follow it with UpdateSpaceLabels.
void TCDForm::MeasureDisc(const std::string& drive)
{
  SetMessage("Checking CD-R size...");
  FCapacity = FBurner.GetFreeBlocks();
  // Where the drive cannot simulate, a "test" would really write the disc.
  const bool canTest = FBurner.CanTestWrite(FBurner.GetDiscType());
  // Cleared as well as disabled, because btnBurnClick reads the check mark even of a disabled box.
  if (!canTest) cxTestBurn->setChecked(false);
  cxTestBurn->setEnabled(canTest);
  // A closed or used disc has no free blocks; the figures alone would not tell why.
  if (FCapacity == 0) SetMessage(QString::fromStdString("The disc in drive " + drive + " is not blank."), true);
  else lblMessage->clear();
  FBurner.PreventAllowRemoval(true);
}

void TCDForm::WatchForBlankDisc()
{
  // The drive is asked last, so this timer sends it no command during a write or another wait. The
  // timer keeps running and tries again a second later.
  if (FBusy || FWaiting || !FBurner.TestUnitReady(5000)) return;
  FDiscGone = false;
  // The first ready disc ends the watch, blank or not; for a used one MeasureDisc shows the reason
  // in red.
  FDiscTimer.stop();
  MeasureDisc(TPrefs().CDRDrive);
  UpdateSpaceLabels();
}

bool TCDForm::ToImageFile() const
{
  // A folder counts too: neither target needs a disc in the drive.
  return cxISOFile->isChecked() || cxFolder->isChecked();
}

std::string TCDForm::FolderTarget() const
{
  // Serves both as the folder dialog's first directory and as the place whose free space is shown.
  return FFolderTarget.empty() ? QDir::homePath().toStdString() : FFolderTarget;
}

int64_t TCDForm::FolderCapacity() const
{
  std::error_code error;
  // A folder not made yet lies on the volume of the nearest one that exists.
  std::filesystem::path folder = NativePath(FolderTarget());
  // Climbs until a folder exists: with only /media/stick present, /media/stick/new/cd takes two
  // steps. The root is its own parent and a relative path runs out of parents, so the last two
  // tests end the loop there.
  while (!std::filesystem::exists(folder, error) && folder.has_parent_path() && folder.parent_path() != folder)
    folder = folder.parent_path();
  const std::filesystem::space_info space = std::filesystem::space(folder, error);
  // On an error the fields hold the largest possible number, so the error must decide: 0 shows as
  // no room. Otherwise the division drops a part sector, as 5000 bytes hold 2 whole sectors of
  // 2048.
  return error ? 0 : static_cast<int64_t>(space.available / SectorSize);
}

void TCDForm::ShowCapacityBar()
{
  // At least 1, since a bar whose minimum and maximum are both 0 shows an endless busy animation
  // instead of a value.
  FProgress->setMaximum(std::max(1, ClampToInt(cxFolder->isChecked() ? FolderCapacity() : FCapacity)));
}

// Asks the drive about every half second until it is ready, the user gives up or limitMs has
// passed; a negative limit never runs out. While FWaiting is set, btnAbortClick and reject only
// set FStopWaiting, which this loop picks up after its pause.
TCDForm::TWaitResult TCDForm::WaitForDisc(int limitMs)
{
  FWaiting = true;
  FStopWaiting = false;
  QElapsedTimer waited;
  waited.start();
  TWaitResult result = TWaitResult::Ready;
  while (!FBurner.TestUnitReady(5000)) {
    // Tested before the limit: an abort in the last moments of the wait must not count as a
    // timeout, which would make btnBurnClick ask for a disc.
    if (FStopWaiting) {
      result = TWaitResult::GaveUp;
      break;
    }
    if (limitMs >= 0 && waited.elapsed() >= limitMs) {
      result = TWaitResult::TimedOut;
      break;
    }
    SetMessage("Waiting for CD to be ready...");
    Pause(500);
  }
  FWaiting = false;
  return result;
}

// True means the write may go on: the disc is no CD-RW, its state cannot be read, it is blank, or
// it has just been erased. False means the user declined or the erasing failed.
bool TCDForm::OfferToBlank()
{
  if (FBurner.GetDiscType() != dtCDRW || !FBurner.RefreshDiscInformation() || (FBurner.DiscInformation[2] & 0x03) == 0)
    return true;
  if (Ask("Pictorvale", "The CD-RW is not blank. Erase it and write the new CD?", QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return false;
  SetMessage("Erasing the CD-RW...");
  // The bar counts percent while erasing; btnBurnClick sets it back to sectors before the write.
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
  // Escape or closing the box counts as Cancel or No where it has such a button, so callers go on
  // only after an explicit Ok or Yes.
  QMessageBox box(QMessageBox::NoIcon, caption, text, static_cast<QMessageBox::StandardButtons>(buttons), this);
  return box.exec();
}

// Recomputes everything from the rows of the layout, so it must be called after each change of the
// layout, the capacity or the target.
void TCDForm::UpdateSpaceLabels()
{
  const std::vector<TAlbum*> layout = LBLayout->Albums();
  const int64_t used = LayoutSectors(FBaseSectors, {layout.begin(), layout.end()});
  // Without a disc to write to, the bar keeps showing how the last write ended.
  const bool noDisc = FDiscGone && !ToImageFile();
  if (!noDisc) {
    ShowCapacityBar();
    // An overfull layout shows a full bar: 340000 used of 333000 gives 333000. The labels get the
    // figure unclamped.
    FProgress->setValue(std::min(ClampToInt(used), FProgress->maximum()));
  }
  lblUsed->setText(QString::fromStdString(UsedText(used)));
  if (cxFolder->isChecked()) {
    lblAvailable->setText(QString::fromStdString(AvailableText(FolderCapacity(), used)));
    lblAvailable->setToolTip(QString::fromStdString("Free space in " + FolderTarget()));
  } else {
    lblAvailable->setText(noDisc ? QString("Available: none, the CD was ejected")
                                 : QString::fromStdString(AvailableText(FCapacity, used)));
    lblAvailable->setToolTip({});
  }
  // Too large a layout does not disable the button; for a disc, btnBurnClick checks the fit once
  // the layout is prepared.
  btnBurn->setEnabled(!layout.empty() && !noDisc);
}

void TCDForm::LBDragDrop(TAlbumListBox* target, TAlbumListBox* source, int row)
{
  // The signal names only the list, so the dragged album is the list's current item.
  QTreeWidgetItem* item = source->currentItem();
  if (!item || FBusy) return;
  if (source == target) {
    const int from = source->indexOfTopLevelItem(item);
    // A drop below the last row means the last place.
    const int to = row < 0 ? source->topLevelItemCount() - 1 : row;
    if (from == to) return;
    // The item is taken out before the insertion, so the target row counts in the shortened list.
    // In A B C D, dropping A on C (0 to 2) gives B C A D, and dropping D on B (3 to 1) gives A D B
    // C.
    source->insertTopLevelItem(to, source->takeTopLevelItem(from));
    // Taking the item out made another row current.
    source->setCurrentItem(item);
    UpdateSpaceLabels();
    return;
  }
  // Between two lists the row of the drop is not used: the album goes to the end of the other
  // list.
  MoveAlbum(source, item);
}

void TCDForm::MoveAlbum(TAlbumListBox* source, QTreeWidgetItem* item)
{
  TAlbumListBox* target = source == LBAlbums ? LBLayout : LBAlbums;
  // The pointer is read before the old item is deleted. Deleting the item takes its row out of the
  // list but leaves the album, which FAlbums owns.
  target->AddAlbum(source->AlbumAt(source->indexOfTopLevelItem(item)));
  delete item;
  UpdateSpaceLabels();
}

void TCDForm::btnCopyAllClick()
{
  // Albums returns a copy of the pointers, and clearing the list destroys only its rows. The
  // albums follow those already in the layout, in their present order.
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
  // A progress bar ignores a value above its maximum, so without the limit it would stop short of
  // full.
  FProgress->setValue(std::min(ClampToInt(FBurner.BytesWritten() / SectorSize), FProgress->maximum()));
  FProgress->repaint();
}

void TCDForm::SetBusy(bool busy)
{
  // Qt stacks override cursors: a repeated call must not push or pop a second one, or the wait
  // cursor would stay or a foreign one be removed.
  if (busy == FBusy) return;
  FBusy = busy;
  for (QWidget* control : {static_cast<QWidget*>(LBAlbums), static_cast<QWidget*>(LBLayout),
                           static_cast<QWidget*>(btnCopyAll), static_cast<QWidget*>(btnRemoveAll),
                           static_cast<QWidget*>(btnBurn), static_cast<QWidget*>(btnClose)})
    control->setEnabled(!busy);
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

// For the exits of btnBurnClick after the window was locked but before a write began; from then on
// BurnerWriteDone unlocks it.
void TCDForm::RestoreIdleState()
{
  btnAbort->hide();
  SetBusy(false);
}

// Goes from the title through the target, the viewer and the disc to the prepared layout and the
// start. Until SetBusy(true) a plain return is enough; after it, each early exit must call
// RestoreIdleState, or the window stays locked under the wait cursor.
void TCDForm::btnBurnClick()
{
  if (const std::string problem = TitleProblem(edTitle->text().toStdString()); !problem.empty()) {
    QMessageBox::warning(this, "Pictorvale", QString::fromStdString(problem));
    return;
  }
  // Taken once at the beginning: these boxes stay enabled during the write, and events run between
  // the steps below.
  const bool toFolder = cxFolder->isChecked();
  const bool toImageFile = toFolder || cxISOFile->isChecked();
  std::string isoFile;
  if (toFolder && !FFolderDialog) {
    // Made when first needed: a file dialog is slow to build, and most discs are no folders.
    // A folder chooser: the target is a new folder or an empty one, such as a USB stick's root.
    FFolderDialog = new QFileDialog(this, "Choose an Empty Folder for the Disc's Files");
    FFolderDialog->setAcceptMode(QFileDialog::AcceptOpen);
    FFolderDialog->setFileMode(QFileDialog::Directory);
    FFolderDialog->setOption(QFileDialog::ShowDirsOnly);
    FFolderDialog->setDirectory(QString::fromStdString(FolderTarget()));
  }
  if (toImageFile) {
    QFileDialog* dialog = toFolder ? FFolderDialog : FSaveDialog;
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    isoFile = dialog->selectedFiles().front().toStdString();
    if (toFolder) {
      FFolderTarget = isoFile;
      // The new target may lie on another volume, so the free space is measured again.
      UpdateSpaceLabels();
    }
  }
  // Kept for BurnerWriteDone, which must know whether a disc was used up.
  FDiscWrite = !toImageFile;
  SetBusy(true);
  lblMessage->clear();  // the last write's result is over
  // Lets the locked controls be painted before the steps below hold up the window.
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
    SetMessage("Waiting for CD to be ready...");
    // The abort button is the way out of the waits; the window stays responsive in them.
    btnAbort->show();
    // A drive still reading in a new disc gets ten seconds before the user is asked about it.
    TWaitResult ready = WaitForDisc(10000);
    if (ready == TWaitResult::TimedOut) {
      // Outside a wait the abort button would go to the writer, which has nothing to stop yet.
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
  SetMessage("Preparing files for writing...");
  lblMessage->repaint();

  const std::vector<TAlbum*> layout = LBLayout->Albums();
  try {
    FWriter.Prepare({edTitle->text().toStdString(), FViewerFile, FImageFolder, FThumbFolder, {layout.begin(), layout.end()},
                     {}, toFolder ? isoFile : std::string()},
                    toImageFile, testWrite);
  } catch (const std::exception& error) {
    lblMessage->clear();
    // Nothing has been started at this point, so showing the reason and unlocking is enough.
    QMessageBox::critical(this, "Pictorvale", QString::fromStdString(error.what()));
    RestoreIdleState();
    return;
  }
  // Judged by the prepared layout rather than by the figures in the window, and for a disc alone.
  // A layout that does not fit is discarded before the window is unlocked.
  if (!toImageFile && !FWriter.FitsOnDisc()) {
    Ask("Layout Error", "Not enough free space on CD!", QMessageBox::Ok);
    lblMessage->clear();
    FWriter.Discard();
    RestoreIdleState();
    return;
  }
  // The maximum must match what moves the bar: for a folder the bytes copied, rounded up to
  // sectors; otherwise the bytes written, which FTimerTimer turns into sectors.
  FProgress->setMaximum(ClampToInt(toFolder ? SectorsFor(LayoutBytes(FBurner)) : FBurner.TotalSectors()));
  FProgress->setValue(0);
  btnAbort->show();
  SetMessage(toImageFile ? QString::fromStdString("Creating " + isoFile) : QString("Writing the CD"));
  if (toFolder) {
    // Copied here; the window runs between the files, so the abort button stays alive.
    FWriter.WriteFolder(isoFile, [this](int64_t done, int64_t) {
      FProgress->setValue(ClampToInt(SectorsFor(done)));
      QCoreApplication::processEvents();
      return true;
    });
    // No unlocking here: the end of a folder copy is reported to BurnerWriteDone as well.
    return;
  }
  // Started before the write: a start that fails has already called BurnerWriteDone, which stops
  // the timer, and starting it afterwards would leave it running.
  FTimer.start();
  // The data flows once these return; a write that failed to start has already ended.
  if (toImageFile) FWriter.StartImageFile(isoFile);
  else FWriter.StartDisc();
}

void TCDForm::btnAbortClick()
{
  // During a wait there is no write to abort; the flag ends WaitForDisc, and its caller unlocks
  // the window.
  if (FWaiting) FStopWaiting = true;
  else FWriter.Abort();
  btnAbort->hide();
}

void TCDForm::BurnerWriteDone(const std::string& text, bool failed)
{
  // A folder is copied without the timer and has moved the bar itself.
  const bool timed = FTimer.isActive();
  FTimer.stop();
  // One last reading, as up to a second of progress may have passed since the last tick.
  if (timed) FTimerTimer();
  QApplication::beep();
  btnAbort->hide();
  SetBusy(false);
  QCoreApplication::processEvents();
  // Set after the pending events have run, so that a progress message among them does not replace
  // the result.
  SetMessage(QString::fromStdString(text), failed);
  if (FDiscWrite) {
    // The drive has ejected the disc: its room is no more, and the next write needs another.
    FDiscGone = true;
    FDiscTimer.start();
  }
  // A finished write leaves the bar full until the layout changes; a failed one shows the
  // layout's fill again.
  const int shown = FProgress->value(), maximum = FProgress->maximum();
  // Must come after SetBusy(false), which enables the write button whatever the state: this call
  // disables it again when the layout is empty or the disc is gone.
  UpdateSpaceLabels();
  if (!failed && !FDiscGone) {
    // The maximum goes first, because the bar ignores a value beyond its current one.
    FProgress->setMaximum(maximum);
    FProgress->setValue(shown);
  }
}

void TCDForm::reject()
{
  // A close request ends a wait for the disc; a write must run to its end.
  if (FWaiting) {
    // The request ends only the wait. FormActivate then closes the window itself, while
    // btnBurnClick returns it to idle and leaves it open.
    FStopWaiting = true;
    return;
  }
  if (!FBusy) QDialog::reject();
}

void TCDForm::done(int result)
{
  // Both accepting and rejecting a dialog pass through done, so the placement is stored whichever
  // way it closes.
  FormClose();
  QDialog::done(result);
}

void TCDForm::FormClose()
{
  FTimer.stop();
  FDiscTimer.stop();
  // The rectangle of the window when neither maximized nor minimized. State 1 is written for a
  // minimized window, but CreateControls acts only on 2, so such a window opens at normal size.
  const QRect normal = normalGeometry();
  WriteWindowPlacement("CDWindow", {normal.x(), normal.y(), normal.width(), normal.height(),
                                    isMaximized() ? 2 : isMinimized() ? 1 : 0});
}

void TCDForm::resizeEvent(QResizeEvent* event)
{
  QDialog::resizeEvent(event);
  // Every resize puts the divider back in the middle, also after the user moved it. At a width of
  // 517 with the handle of 4, each side gets 256; the splitter scales these figures to its own
  // width.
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
  // The form lives on the stack and exec returns only once it is closed, so the burner is used by
  // reference just for this call.
  TCDForm form(parent, burner, albumDir, imageDir, thumbDir,
               ViewerFileIn(QCoreApplication::applicationDirPath().toStdString()));
  return form.exec();
}

} // namespace pv
