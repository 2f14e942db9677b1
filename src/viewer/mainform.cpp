/*
 * Shows a disc's photos in one window: albums in a combo box, thumbnails in a list, and the
 * selected photo with its caption and notes. Choosing an album refills the thumbnail rows and
 * selects the first; selecting a row reads its record from FDisc, takes the picture through
 * FPrefetch, fits it and starts on the next one. The row models are given only counts, and album
 * titles and thumbnails are fetched when a row needs them. The pressed fit button decides the
 * scale a new photo or a resize returns to, and the track bar carries any zoom in between.
 */
#include "viewer/mainform.h"

#include <exception>
#include <utility>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/files.h"
#include "settings/prefs.h"
#include "viewer/disc.h"
#include "viewer/savecopy.h"
#include "viewer/slideshowform.h"
#include "viewer/zoom.h"
#include "widgets/bitmapimage.h"
#include "widgets/busycursor.h"
#include "widgets/halve.h"
#include "widgets/hint.h"
#include "widgets/imageview.h"
#include "widgets/keys.h"
#include "widgets/messagetext.h"
#include "widgets/programicons.h"
#include "widgets/storedtext.h"

namespace pv::viewer {

namespace {

constexpr int ThumbColumnWidth = 158;
constexpr int ThumbItemHeight = 115;
// The caption box shows two lines; laying out a caption of thousands of characters whole would
// stall the window for seconds, for text nobody could see.
constexpr qsizetype MaxCaptionChars = 500;

// Cuts a long caption to 500 UTF-16 units and adds an ellipsis. When unit 499 is the first half of
// a surrogate pair the cut moves one back, to 499 units, so that no half character is left at the
// end.
QString CaptionText(const std::string& stored)
{
  QString text = StoredQText(stored);
  if (text.size() <= MaxCaptionChars) return text;
  text.truncate(text.at(MaxCaptionChars - 1).isHighSurrogate() ? MaxCaptionChars - 1 : MaxCaptionChars);
  return text + QChar(0x2026);
}

// Each row shows its thumbnail at its own size, centred, on navy when selected.
class TThumbListDelegate : public QStyledItemDelegate {
public:
  TThumbListDelegate(TMainForm& form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    const QRect rect = option.rect;
    painter->fillRect(rect, option.state & QStyle::State_Selected ? QColor(0, 0, 128) : QColor(Qt::white));
    // Thumbnails are asked for only while a row is painted, so the rows of a long album that are
    // never scrolled into sight cost no reading from the disc.
    const TBitmap32& thumb = FForm.Thumb(index.row());
    if (thumb.Empty()) return;
    // Centres the thumbnail in the row: one 100 pixels wide in a row of 158 starts at 79 - 50 =
    // 29. One larger than the row gets a negative offset, and the clip rectangle keeps it from
    // painting over its neighbours.
    const int left = rect.width() / 2 + rect.left() - thumb.Width() / 2;
    const int top = rect.height() / 2 + rect.top() - thumb.Height() / 2;
    painter->save();
    painter->setClipRect(rect);
    painter->drawImage(QPoint(left, top), BitmapImage(thumb));
    painter->restore();
  }

  // The same height for each row, as setUniformItemSizes on the list promises; the view may then
  // measure one row and apply the result to the rest.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
  {
    return QSize(option.rect.width(), ThumbItemHeight);
  }

private:
  TMainForm& FForm;
};

QToolButton* SpeedButton(const QString& text, const QString& hint, const char* icon)
{
  auto* button = new QToolButton;
  button->setText(text);
  button->setIcon(ProgramIcon(icon));
  button->setAutoRaise(true);
  SetHint(button, hint);
  return button;
}

} // namespace

// The order matters: CreateMenus places actions made by CreateActions, and FormCreate loads the
// first album into widgets made by CreateLayout. The zoom actions may be connected before
// TrackBar1 exists because their lambdas look it up only when triggered.
TMainForm::TMainForm(const std::string& rootDir, QWidget* parent)
    : QMainWindow(parent), FThumbCache({ThumbColumnWidth, ThumbItemHeight})
{
  setWindowTitle("Pictorvale Viewer");
  setMinimumSize(800, 600);
  CreateActions();
  CreateLayout();
  CreateMenus();
  FormCreate(rootDir);
}

TMainForm::~TMainForm()
{
  // The list draws from FDisc and FThumbCache until it is gone; empty it while they exist.
  ClearThumbList();
}

void TMainForm::CreateActions()
{
  FileSave = new QAction("Save Image As...", this);
  FileSave->setShortcuts(QKeySequence::Save);
  FileExit = new QAction("E&xit", this);
  // Ctrl+Q everywhere: the platform's own Quit key is missing on some, and Ctrl+X is Cut.
  FileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  ImageFullSize = new QAction("Original &Size", this);
  ImageFitWidth = new QAction("Fit to &Width", this);
  ImageFitHeight = new QAction("Fit to &Height", this);
  ImageFitWindow = new QAction("Fit to Wi&ndow", this);
  ImageZoomIn = new QAction("Zoom &In", this);
  ImageZoomIn->setShortcuts(QKeySequence::ZoomIn);
  ImageZoomOut = new QAction("Zoom &Out", this);
  ImageZoomOut->setShortcuts(QKeySequence::ZoomOut);
  ViewFullScreen = new QAction("&Full Screen", this);
  ViewFullScreen->setCheckable(true);
  ViewFullScreen->setShortcuts(FullScreenKeys());
  connect(FileSave, &QAction::triggered, this, &TMainForm::FileSaveClick);
  connect(FileExit, &QAction::triggered, this, &QWidget::close);
  // Zooming by menu or key moves the track bar one single step, so it stops at the ends of the
  // range and reaches the view through TrackBar1Change, just as dragging does.
  connect(ImageZoomIn, &QAction::triggered, this, [this] { TrackBar1->triggerAction(QSlider::SliderSingleStepAdd); });
  connect(ImageZoomOut, &QAction::triggered, this, [this] { TrackBar1->triggerAction(QSlider::SliderSingleStepSub); });
  connect(ViewFullScreen, &QAction::toggled, this, [this](bool on) {
    // Only the full screen bit is changed, so a maximized window is still maximized after leaving
    // full screen.
    setWindowState(on ? windowState() | Qt::WindowFullScreen : windowState() & ~Qt::WindowFullScreen);
  });
  // The menu items run the handlers without pressing the speed buttons.
  connect(ImageFullSize, &QAction::triggered, this, &TMainForm::sbOriginalClick);
  connect(ImageFitWidth, &QAction::triggered, this, &TMainForm::sbFitWidthClick);
  connect(ImageFitHeight, &QAction::triggered, this, &TMainForm::sbFitHeightClick);
  connect(ImageFitWindow, &QAction::triggered, this, &TMainForm::sbFitWindowClick);
}

void TMainForm::CreateLayout()
{
  auto* Panel3 = new QWidget;
  auto* top = new QHBoxLayout(Panel3);
  top->setContentsMargins(4, 2, 4, 2);
  sbExit = SpeedButton("Exit", "Exit|End Photo Viewer Program", "exit");
  cbxAlbums = new QComboBox;
  // The model calls back for a title when a row needs its text, and AlbumTitle reads it from the
  // file at that moment; FDisc must therefore hold the same albums as the row count set in
  // LoadAlbumList.
  FAlbumRows = new TRowModel([this](int row) { return StoredQText(FDisc.AlbumTitle(row)); }, this);
  cbxAlbums->setModel(FAlbumRows);
  // Sized without measuring every title, which would read them all from the disc.
  cbxAlbums->setMinimumContentsLength(24);
  cbxAlbums->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (auto* popup = qobject_cast<QListView*>(cbxAlbums->view())) popup->setUniformItemSizes(true);
  btnSlideShow = new QPushButton("Slide Show...");
  sbOriginal = SpeedButton("1:1", "Original Size|Restore to original size", "original-size");
  sbFitWidth = SpeedButton("Width", "Fit to width|Fit to width of viewing area", "fit-width");
  sbFitHeight = SpeedButton("Height", "Fit to height|Fit to height of viewing area", "fit-height");
  sbFitWindow = SpeedButton("Window", "Fit to window|Show the whole image in the viewing area", "fit-window");
  // A button group is exclusive by default, so checking one fit button releases the others.
  // PressedFit relies on this, as it returns the first checked button it finds.
  auto* fitGroup = new QButtonGroup(this);
  for (QToolButton* button : {sbOriginal, sbFitWidth, sbFitHeight, sbFitWindow}) {
    button->setCheckable(true);
    fitGroup->addButton(button);
  }
  sbFitWindow->setChecked(true);
  TrackBar1 = new QSlider(Qt::Horizontal);
  TrackBar1->setRange(MinZoomPosition, MaxZoomPosition);
  TrackBar1->setSingleStep(10);
  TrackBar1->setPageStep(10);
  TrackBar1->setTickInterval(10);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setMinimumWidth(160);
  SetHint(TrackBar1, "Zoom Image|Shrink or expand the image");
  lblZoom = new QLabel;
  lblZoom->setMinimumWidth(45);
  cxCenter = new QCheckBox("Center Image");
  top->addWidget(sbExit);
  top->addSpacing(8);
  top->addWidget(new QLabel("Album:"));
  top->addWidget(cbxAlbums);
  top->addWidget(btnSlideShow);
  top->addSpacing(8);
  top->addWidget(sbOriginal);
  top->addWidget(sbFitWidth);
  top->addWidget(sbFitHeight);
  top->addWidget(sbFitWindow);
  top->addSpacing(8);
  top->addWidget(new QLabel("Zoom:"));
  top->addWidget(TrackBar1);
  top->addWidget(lblZoom);
  top->addWidget(cxCenter);
  top->addStretch();

  auto* Panel1 = new QWidget;
  Panel1->setFixedWidth(ThumbColumnWidth);
  auto* left = new QVBoxLayout(Panel1);
  left->setContentsMargins(0, 0, 0, 0);
  auto* Panel2 = new QWidget;
  Panel2->setFixedHeight(136);
  auto* notes = new QVBoxLayout(Panel2);
  notes->setContentsMargins(2, 2, 2, 2);
  lblCaption = new QLabel;
  // Every text from a disc is shown as typed: markup in a caption is never drawn or followed.
  lblCaption->setTextFormat(Qt::PlainText);
  lblCaption->setWordWrap(true);
  lblCaption->setFixedHeight(2 * lblCaption->fontMetrics().lineSpacing() + 2);
  lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblCaption->setStyleSheet("color: purple");
  FCommentary = new QPlainTextEdit;
  FCommentary->setReadOnly(true);
  FCommentary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  notes->addWidget(lblCaption);
  notes->addWidget(new QLabel("Commentary:"));
  notes->addWidget(FCommentary, 1);
  FThumbList = new QListView;
  // No text source is given, because the delegate set below paints these rows from the row number
  // alone.
  FPhotoRows = new TRowModel({}, this);
  FThumbList->setModel(FPhotoRows);
  FThumbList->setUniformItemSizes(true);
  FThumbList->setItemDelegate(new TThumbListDelegate(*this, FThumbList));
  left->addWidget(Panel2);
  left->addWidget(FThumbList, 1);

  FImgView = new TImageView;
  FImgView->SetImageFit(ifKeepScale);
  FImgView->viewport()->setCursor(Qt::PointingHandCursor);
  // The viewport receives the mouse events used for panning, the view itself the resize that calls
  // for a new fit; eventFilter tells them apart by the watched object.
  FImgView->viewport()->installEventFilter(this);
  FImgView->installEventFilter(this);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->addWidget(Panel1);
  body->addWidget(FImgView, 1);
  auto* central = new QWidget;
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(Panel3);
  outer->addLayout(body, 1);
  setCentralWidget(central);

  constexpr std::array<int, 2> widths{150, 50};
  for (std::size_t i = 0; i < FStatusPanels.size(); ++i) {
    FStatusPanels[i] = new QLabel;
    FStatusPanels[i]->setFixedWidth(widths[i]);
    FStatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    statusBar()->addWidget(FStatusPanels[i]);
  }

  connect(sbExit, &QToolButton::clicked, this, &QWidget::close);
  connect(cbxAlbums, &QComboBox::currentIndexChanged, this, &TMainForm::cbxAlbumsChange);
  connect(btnSlideShow, &QPushButton::clicked, this, &TMainForm::btnSlideShowClick);
  // clicked is used rather than toggled, so checking a button from code, as FormCreate does,
  // neither writes the preference nor fits anything. Clicking the button already pressed also
  // arrives here, which brings the fit back after zooming by hand.
  for (const TImageFit fit : {ifOriginalSize, ifFitWidth, ifFitHeight, ifFitWindow})
    connect(FitButton(fit), &QToolButton::clicked, this, [this, fit] { ChooseFit(fit); });
  connect(TrackBar1, &QSlider::valueChanged, this, &TMainForm::TrackBar1Change);
  connect(cxCenter, &QCheckBox::clicked, this, &TMainForm::cxCenterClick);
  // This has to come after setModel, which gives the view a new selection model; a connection made
  // earlier would stay with the old one.
  connect(FThumbList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TMainForm::FThumbViewClick);
}

void TMainForm::CreateMenus()
{
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction(FileSave);
  file->addSeparator();
  file->addAction(FileExit);
  QMenu* image = menuBar()->addMenu("&Image");
  image->addAction(ImageFullSize);
  image->addAction(ImageFitWidth);
  image->addAction(ImageFitHeight);
  image->addAction(ImageFitWindow);
  image->addSeparator();
  image->addAction(ImageZoomIn);
  image->addAction(ImageZoomOut);
  image->addSeparator();
  image->addAction(ViewFullScreen);
}

// Sets up the state that loading depends on before loading starts. The fit button must be checked
// first because LoadAlbumList opens the first photo, which is fitted by PressedFit, and FRootDir
// must be set because the title, the album list and the pictures are all found through it.
void TMainForm::FormCreate(const std::string& rootDir)
{
  FTitle.clear();
  cxCenter->setChecked(FImgView->Centered());
  FitButton(ReadViewerFit())->setChecked(true);
  FRootDir = WithSeparator(rootDir);
  // Called by hand because the slider emits valueChanged only when its value changes; otherwise
  // the zoom labels would stay blank until the first move.
  TrackBar1Change();
  ReadDiscTitle();
  LoadAlbumList();
}

void TMainForm::ReadDiscTitle()
{
  if (viewer::ReadDiscTitle(FRootDir, FTitle)) setWindowTitle(QString::fromStdString(FTitle));
}

void TMainForm::LoadAlbumList()
{
  const std::string error = FDisc.Open(FindInFolder(FRootDir, "Albums.dat"));
  {
    // The combo box is left at -1 without a signal, so that setCurrentIndex(0) below is a real
    // change and runs cbxAlbumsChange. Had filling the rows already put it at 0, that call would
    // emit nothing and no album would open.
    const QSignalBlocker blocker(cbxAlbums);
    FAlbumRows->SetRowCount(FDisc.AlbumCount());
    cbxAlbums->setCurrentIndex(-1);
  }
  UpdateActions();
  if (!error.empty()) {
    // The albums read so far stay listed, but none is opened.
    ShowError(error);
    return;
  }
  if (cbxAlbums->count() > 0) cbxAlbums->setCurrentIndex(0);
}

void TMainForm::ClearThumbList()
{
  // Removing rows moves the current row, which would otherwise run FThumbViewClick in the middle
  // of the change.
  const QSignalBlocker blocker(FThumbList->selectionModel());
  FPhotoRows->SetRowCount(0);
}

void TMainForm::cbxAlbumsChange()
{
  const int index = cbxAlbums->currentIndex();
  if (index < 0 || index >= FDisc.AlbumCount()) return;
  const TBusyCursor busy;
  // The rows go before FCurrentAlbum changes, because Thumb and SelectedPhoto add a row to the
  // first photo of the current album. If an old list of 50 rows were still there for a new album
  // of 10, its row 40 would name a photo of a later album or none at all.
  ClearThumbList();
  FCurrentAlbum = index;
  {
    const QSignalBlocker blocker(FThumbList->selectionModel());
    FPhotoRows->SetRowCount(FDisc.PhotoCount(index));
  }
  // Emptied here because an album without photos never reaches FThumbViewClick, and would
  // otherwise go on showing the last album's picture and texts.
  FImgView->SetBitmap(TBitmap32());
  lblCaption->clear();
  FCommentary->clear();
  if (ThumbCount() > 0) {
    {
      // The first row is selected silently and its handler called directly below, so the photo is
      // loaded exactly once, whether or not the selection would have counted as a change.
      const QSignalBlocker blocker(FThumbList->selectionModel());
      SetCurrentRow(0);
    }
    FThumbViewClick();
  }
  UpdateActions();
}

int TMainForm::ThumbCount() const { return FPhotoRows->rowCount(); }

int TMainForm::CurrentRow() const { return FThumbList->currentIndex().row(); }

void TMainForm::SetCurrentRow(int row) { FThumbList->setCurrentIndex(FPhotoRows->index(row)); }

// Maps a row to a photo number of the whole disc: with the album's first photo at 120, row 3 is
// photo 123. The empty bitmap is static because the result is a reference that must outlive the
// call.
const TBitmap32& TMainForm::Thumb(int row)
{
  static const TBitmap32 none;
  if (FCurrentAlbum < 0 || row < 0 || row >= ThumbCount()) return none;
  return FThumbCache.Get(FRootDir, FDisc.ImageFile(FDisc.FirstPhoto(FCurrentAlbum) + row));
}

// The disc-wide number of the selected photo, or -1 without an album or a current row. An invalid
// index has row -1, so an empty list needs no case of its own.
int TMainForm::SelectedPhoto() const
{
  const int row = CurrentRow();
  return FCurrentAlbum >= 0 && row >= 0 && row < ThumbCount() ? FDisc.FirstPhoto(FCurrentAlbum) + row : -1;
}

// Shows the selected photo: texts first, then the picture, then the fit. A record that cannot be
// read, or a picture that fails to load, leaves the view empty, updates the actions and reports
// the error instead of throwing into the event loop.
void TMainForm::FThumbViewClick()
{
  const int selected = SelectedPhoto();
  if (selected < 0) return;
  const TBusyCursor busy;
  TPhotoRecord photo;
  if (!FDisc.ReadPhoto(selected, photo)) {
    FImgView->SetBitmap(TBitmap32());
    UpdateActions();
    ShowError("Cannot read the album list \"" + FDisc.Path() + "\" any more.");
    return;
  }
  lblCaption->setText(CaptionText(photo.Caption));
  FCommentary->setPlainText(QString::fromStdString(JoinLines(photo.Notes())));
  try {
    TShownPhoto shown = FPrefetch.Take(photo.ImageFile, PhotoLoad(photo.ImageFile));
    // The bitmap that ExchangeBitmap hands back is passed on as the spare for loading the next
    // photo, so a picture buffer can be used again rather than allocated for each photo.
    PrefetchNext(FImgView->ExchangeBitmap(std::move(shown.Bitmap), std::move(shown.Halvings)));
  } catch (const std::exception& error) {
    // An empty view rather than the previous photo under this photo's caption.
    FImgView->SetBitmap(TBitmap32());
    UpdateActions();
    ShowError(error.what());
    return;
  }
  // Each photo opens in the mode the user chose last, the whole photo until one is chosen.
  FormResize();
  UpdateActions();
}

// Builds the load for one photo with everything it needs copied into the capture, so running it
// touches neither the form nor its widgets. The fit and sizes are those of the moment it is built;
// if they change before the photo is shown, FormResize still works out the right scale and only
// the prepared halvings belong to the old one.
TPrefetch::TLoad TMainForm::PhotoLoad(const std::string& imageFile) const
{
  // Decoded whole, as the zoom is relative to the picture; the halvings its fit is painted
  // from come along, so showing it costs no pass over the whole picture.
  return [root = FRootDir, imageFile, fit = PressedFit(), side = FImgView->FitArea(),
          whole = FImgView->contentsRect().size()](TShownPhoto& into) {
    LoadDiscImage(root, imageFile, into.Bitmap, {});
    const TBitmap32& image = into.Bitmap;
    const float scale = viewer::FitModeScale(fit, side, whole, QSize(image.Width(), image.Height()));
    HalvingFor(BitmapImage(image), scale, into.Halvings);
  };
}

void TMainForm::PrefetchNext(TBitmap32 spare)
{
  const int selected = SelectedPhoto();
  // Nothing is loaded ahead on the last row. Below it, selected + 1 is sure to be in the same
  // album, since an album's photos are numbered consecutively.
  if (selected < 0 || CurrentRow() + 1 >= ThumbCount()) return;
  const std::string next = FDisc.ImageFile(selected + 1);
  FPrefetch.Start(next, PhotoLoad(next), std::move(spare));
}

// Runs for each change of the slider, by the user or by ApplyFit, and replaces the view's scale
// with that of the slider's position. A scale of 0.5 is shown as 50%.
void TMainForm::TrackBar1Change()
{
  const float scale = ZoomScale(TrackBar1->value());
  FImgView->SetScale(scale);
  const QString text = QString::asprintf("%2.0f%%", double(scale) * 100.0);
  lblZoom->setText(text);
  FStatusPanels[1]->setText(text);
}

void TMainForm::ApplyFit(float scale)
{
  // A fit that lands on the current position keeps its exact scale; otherwise the track bar's
  // change handler sets the scale of the new position.
  FImgView->SetScale(scale);
  // The nearest step, unless it is larger than the fit: a fitted photo must not scroll.
  int position = ZoomPosition(scale);
  // Assumes that ZoomScale grows with the position. If the fit is 0.43 and the nearest position
  // stands for 0.44, the one below is taken; at MinZoomPosition there is none below, so it stays.
  if (position > MinZoomPosition && ZoomScale(position) > scale) --position;
  TrackBar1->setValue(position);
}

// Passes the same two sizes of the view that PhotoLoad captures, so that the halvings prepared
// there suit the scale used here; change both together. Callers check for an empty bitmap first,
// so no fit is worked out for a picture of 0 by 0.
float TMainForm::FitModeScale(TImageFit fit) const
{
  const TBitmap32& image = FImgView->Bitmap();
  return viewer::FitModeScale(fit, FImgView->FitArea(), FImgView->contentsRect().size(),
                              QSize(image.Width(), image.Height()));
}

// Needs no check for an empty bitmap, unlike the fits below, because 1:1 does not depend on the
// picture's size.
void TMainForm::sbOriginalClick() { ApplyFit(1.0f); }

void TMainForm::sbFitWidthClick()
{
  if (!FImgView->Bitmap().Empty()) ApplyFit(FitModeScale(ifFitWidth));
}

void TMainForm::sbFitHeightClick()
{
  if (!FImgView->Bitmap().Empty()) ApplyFit(FitModeScale(ifFitHeight));
}

void TMainForm::sbFitWindowClick()
{
  if (!FImgView->Bitmap().Empty()) ApplyFit(FitModeScale(ifFitWindow));
}

QToolButton* TMainForm::FitButton(TImageFit fit) const
{
  switch (fit) {
  case ifOriginalSize: return sbOriginal;
  case ifFitWidth: return sbFitWidth;
  case ifFitHeight: return sbFitHeight;
  default: return sbFitWindow;
  }
}

TImageFit TMainForm::PressedFit() const
{
  for (const TImageFit fit : {ifOriginalSize, ifFitWidth, ifFitHeight})
    if (FitButton(fit)->isChecked()) return fit;
  return ifFitWindow;
}

// A checkable button is already checked when clicked arrives, so FormResize finds the new fit
// through PressedFit.
void TMainForm::ChooseFit(TImageFit fit)
{
  WriteViewerFit(fit);
  FormResize();
}

// Applies the pressed button's fit again, on a resize, a new photo or a click on a fit button. A
// zoom set with the track bar, or a fit chosen from the menu, which presses no button, lasts only
// until then.
void TMainForm::FormResize()
{
  switch (PressedFit()) {
  case ifOriginalSize: sbOriginalClick(); break;
  case ifFitWidth: sbFitWidthClick(); break;
  case ifFitHeight: sbFitHeightClick(); break;
  default: sbFitWindowClick(); break;
  }
}

void TMainForm::cxCenterClick() { FImgView->SetCentered(cxCenter->isChecked()); }

void TMainForm::FileSaveClick()
{
  const int selected = SelectedPhoto();
  if (selected < 0) return;
  QFileDialog dialog(this, "Save Image As", QString(), "JPEG file (*.jpg)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("jpg");
  // Only the bare name is suggested, so folders in the stored name do not steer where the dialog
  // opens.
  dialog.selectFile(QString::fromStdString(BareName(FDisc.ImageFile(selected))));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveImageAs(dialog.selectedFiles().constFirst());
}

void TMainForm::SaveImageAs(const QString& chosen)
{
  const int selected = SelectedPhoto();
  if (selected < 0) return;
  const std::string target = JpegTargetName(chosen.toStdString());
  // The dialog asked about the name as typed; a changed extension may hit another file.
  if (target != chosen.toStdString() && FileExists(target) &&
      ShowMessage(this, QMessageBox::Question, "Save Image As", target + " already exists.\nDo you want to replace it?",
                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  try {
    // Copies the disc's own file rather than the bitmap in the view, so the copy does not depend
    // on the zoom and is not compressed a second time.
    CopyImageFile(DiscImagePath(FRootDir, FDisc.ImageFile(selected)), target);
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
}

void TMainForm::btnSlideShowClick()
{
  if (FCurrentAlbum < 0) return;
  TSlideShowForm form(this, FDisc, FCurrentAlbum, FRootDir);
  form.setWindowState(Qt::WindowMaximized);
  // exec returns only when the slide show is closed, so the form can live on the stack and FDisc
  // outlasts it.
  form.exec();
}

// Both states follow from the current album and row, so this is called after each step that
// changes them, including the failures in FThumbViewClick.
void TMainForm::UpdateActions()
{
  btnSlideShow->setEnabled(FCurrentAlbum >= 0);
  FileSave->setEnabled(SelectedPhoto() >= 0);
}

void TMainForm::ShowError(const std::string& text)
{
  ShowMessage(this, QMessageBox::Critical, "Pictorvale Viewer", text);
}

void TMainForm::changeEvent(QEvent* event)
{
  // The window manager may leave full screen too; the menu item follows.
  if (event->type() == QEvent::WindowStateChange) {
    // Without the blocker, setChecked would emit toggled, whose handler sets the window state
    // again while this change is still being handled.
    const QSignalBlocker blocker(ViewFullScreen);
    ViewFullScreen->setChecked(isFullScreen());
  }
  QMainWindow::changeEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
  // The view's own resize is used rather than its viewport's, since the viewport also changes size
  // when scroll bars appear or vanish, which a fit can itself cause. The event still goes on to
  // the base class below.
  if (watched == FImgView && event->type() == QEvent::Resize) {
    FormResize();
  } else if (watched == FImgView->viewport()) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      FPanning = true;
      FPanPoint = mouse->position().toPoint();
      FImgView->viewport()->setCursor(Qt::PointingHandCursor);
      return true;
    }
    case QEvent::MouseMove: {
      if (!FPanning) break;
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // Scrolls by the last point minus the new one, so the picture follows the pointer: a drag
      // from x 100 to 90 scrolls 10 to the right. Moving FPanPoint along each time makes every
      // event add only its own step.
      FImgView->ScrollBy(FPanPoint.x() - at.x(), FPanPoint.y() - at.y());
      FPanPoint = at;
      return true;
    }
    // The release of any button ends the pan, while only the left one starts it.
    case QEvent::MouseButtonRelease:
      FPanning = false;
      FImgView->viewport()->setCursor(Qt::ArrowCursor);
      return true;
    default: break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

} // namespace pv::viewer
