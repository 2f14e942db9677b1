/*
 * Builds the main window and ties its commands to the album tree, the picture editor, the
 * thumbnail and the photo grid. Menus and tool bars share actions, whose enabled state
 * UpdateActions works out again from the window's state. The editor's image is described by
 * FWorkImage, FImageSource, FImageFile and FImageChanged together, so code that replaces or drops
 * the image has to keep them in step. Photos stay in their album files until needed, and
 * SaveAlbums writes the albums back. Selecting a node runs in a fixed order: unsaved changes are
 * asked about, the editor is emptied, then the selection is shown.
 */
#include "organizer/mainform.h"

#include <set>
#include <utility>

#include <QActionGroup>
#include <QScreen>
#include <QShortcut>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "burner/discburner.h"
#include "cdcreate/cdform.h"
#include "dialogs/delalbumform.h"
#include "dialogs/delphotoform.h"
#include "dialogs/photoform.h"
#include "dialogs/usedimageform.h"
#include "imaging/edits.h"
#include "imaging/jpegfile.h"
#include "organizer/albumtree.h"
#include "organizer/anglebox.h"
#include "widgets/busycursor.h"
#include "organizer/filedrop.h"
#include "organizer/gridmodel.h"
#include "organizer/photogrid.h"
#include "organizer/imagematch.h"
#include "organizer/quietfiles.h"
#include "organizer/scansources.h"
#include "organizer/sizetext.h"
#include "settings/storage.h"
#include "platform/files.h"
#include "platform/names.h"
#include "settings/prefs.h"
#include "widgets/help.h"
#include "widgets/hint.h"
#include "widgets/imageview.h"
#include "widgets/keys.h"
#include "widgets/messagetext.h"
#include "widgets/picturebox.h"
#include "widgets/programicons.h"
#include "widgets/storedtext.h"

namespace pv {

namespace {

// The action is a child of owner, which deletes it. Without a hint Qt takes the tool tip from the
// caption.
QAction* MakeAction(QObject* owner, const QString& caption, const QString& hint, const char* icon = nullptr)
{
  auto* action = new QAction(caption, owner);
  if (icon) action->setIcon(ProgramIcon(icon));
  if (!hint.isEmpty()) SetHint(action, hint);
  return action;
}

// The platform's keys for a command, or fallback where the platform has none (Quit on Windows).
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey key, const QKeySequence& fallback = {})
{
  QList<QKeySequence> keys = QKeySequence::keyBindings(key);
  if (keys.isEmpty() && !fallback.isEmpty()) keys << fallback;
  return keys;
}

// A view without a fit keeps the scale the zoom keys gave it.
constexpr TImageFit ifZoomed = static_cast<TImageFit>(0xFF);

// A menu item with its own caption that runs action and follows its state.
QAction* AddItemFor(QMenu* menu, QAction* action, const QString& caption)
{
  QAction* item = menu->addAction(caption);
  item->setCheckable(action->isCheckable());
  // Qt flips the item's own tick before this runs. The trigger then changes the real action, and
  // follow copies its state back, so the two ticks agree. With action as the context the
  // connection ends when the action goes.
  QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
  const auto follow = [item, action] {
    item->setEnabled(action->isEnabled());
    item->setChecked(action->isChecked());
    item->setStatusTip(action->statusTip());
  };
  QObject::connect(action, &QAction::changed, item, follow);
  QObject::connect(action, &QAction::toggled, item, follow);
  // The signals report later changes only, so the present state is copied once here.
  follow();
  return item;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : TMainForm(MakeSystemScanner(), parent) {}

// The window owns the scanner it is given, and the source list is built on that same scanner, so
// the scanner has to be in place before the list and outlast its use.
TMainForm::TMainForm(std::unique_ptr<TScanner> scanner, QWidget* parent)
    : QMainWindow(parent), FScanner(std::move(scanner)), FScanSourceList(std::make_unique<TScanSourceList>(*FScanner))
{
  connect(FScanSourceList.get(), &TScanSourceList::Found, this, &TMainForm::ScanSourcesFound);
  FJournalTimer.setSingleShot(true);
  // Starting a running QTimer begins its interval anew, so starts less than a second apart lead to
  // one WriteJournal call, a second after the last of them.
  FJournalTimer.setInterval(1000);
  connect(&FJournalTimer, &QTimer::timeout, this, &TMainForm::WriteJournal);
  // Qt shows an asterisk in place of [*] while the window is marked as modified, and nothing
  // otherwise.
  setWindowTitle("Pictorvale[*]");
  resize(647, 494);
  setMinimumSize(600, 400);
  setContextMenuPolicy(Qt::NoContextMenu);  // the tool bars are switched from the File menu
  // The order matters: bars and menus take the actions made here, and the layout reads the
  // shortcut of A_NewAlbum for the empty tree's text. SetNarrowestWidth measures the finished bars
  // and hints, and FormCreate calls UpdateActions, which touches widgets from all the earlier
  // steps.
  CreateActions();
  CreateToolBars();
  CreateLayout();
  CreateMenus();
  CreateEditHistory();
  SetNarrowestWidth();
  FormCreate();
}

TMainForm::~TMainForm()
{
  // The tree frees its nodes after this window is gone: nothing may call back into it then.
  FAlbumTree->model()->disconnect(this);
  // The tree and its model are separate senders: the model's row signals run UpdateActions, the
  // tree's itemChanged runs FAlbumTreeEdited. Cutting one leaves the other connected.
  FAlbumTree->disconnect(this);
  // The histories empty themselves as they go; that is no undo.
  FEdits.disconnect(this);
  FAlbumEdits.disconnect(this);
}

void TMainForm::CreateActions()
{
  A_FitWidth = MakeAction(this, "&FitToWidth", "Fit to width|Fit image to width of display area", "fit-width");
  A_FitHeight = MakeAction(this, "Fit to Hei&ght", "Fit to height|Fit image to height of display area", "fit-height");
  A_OriginalSize = MakeAction(this, "&Original Size", "Original size|Show image in its original size", "original-size");
  A_FitWindow = MakeAction(this, "Fit &Window", "Fit window|Show the whole image in the display area", "fit-window");
  auto* fitGroup = new QActionGroup(this);
  // After a zoom no fit is ticked.
  fitGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (QAction* action : {A_FitWidth, A_FitHeight, A_OriginalSize, A_FitWindow}) {
    action->setCheckable(true);
    fitGroup->addAction(action);
  }
  A_OriginalSize->setChecked(true);
  A_FlipH = MakeAction(this, "Flip &Horizontal", "Flip Horizontal|Flip the image horizontally", "flip-horizontal");
  A_FlipV = MakeAction(this, "Flip &Vertical", "Flip Vertical|Flip the image vertically", "flip-vertical");
  A_RotateL = MakeAction(this, "Rotate &Left", "Rotate Left|Rotate image 90 degrees to left", "rotate-left");
  A_RotateR = MakeAction(this, "Rotate &Right", "Rotate Right|Rotate image 90 degrees to right", "rotate-right");
  A_Brightness = MakeAction(this, "&Brightness/Gamma...", "", "brightness");
  A_ApplyRotation = MakeAction(this, "&Apply Fine Rotation", "", "apply-rotation");
  A_Discard = MakeAction(this, "&Discard Image", "Discard Image|Clear the image without saving it", "discard");
  A_ApplyCrop = MakeAction(this, "Apply &Cropping", "", "apply-crop");
  A_NewAlbum = MakeAction(this, "&New Album", "New Album|Create a new album", "new-album");
  A_CreateCD = MakeAction(this, "&Create CD", "Create CD|Create a CD from albums", "create-cd");
  A_SaveAlbums = MakeAction(this, "&Save Albums", "Save|Save all albums", "save-albums");
  A_Scan = MakeAction(this, "&Scan", "Scan|Scan a photo or slide", "scan");
  A_NewImage = MakeAction(this, "&Open Image...", "Open Image|Load an image from disk", "open-image");
  A_AddFolder = MakeAction(this, "Add &Folder...", "Add Folder|Add every photo of a folder to an album", "add-folder");
  A_SaveImage = MakeAction(this, "&Save Changed Image", "Save Image|Save changes to displayed image", "save-image");
  tbCrop = MakeAction(this, "Crop", "Select Crop Area|Select an area for cropping", "crop");
  tbCrop->setCheckable(true);
  A_Exit = MakeAction(this, "E&xit", "Exit|Close Pictorvale", "exit");
  A_ZoomIn = MakeAction(this, "Zoom &In", "Zoom In|Show the image larger");
  A_ZoomOut = MakeAction(this, "Zoom O&ut", "Zoom Out|Show the image smaller");
  A_FullScreen = MakeAction(this, "F&ull Screen", "Full Screen|Show the window over the whole screen");
  A_FullScreen->setCheckable(true);

  A_NewAlbum->setShortcuts(StandardKeys(QKeySequence::New));
  A_NewImage->setShortcuts(StandardKeys(QKeySequence::Open));
  A_SaveAlbums->setShortcuts(StandardKeys(QKeySequence::Save));
  A_Exit->setShortcuts(StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
  A_ZoomIn->setShortcuts(StandardKeys(QKeySequence::ZoomIn));
  A_ZoomOut->setShortcuts(StandardKeys(QKeySequence::ZoomOut));
  A_FullScreen->setShortcuts(FullScreenKeys());
  // Enter applies the crop frame; the action is enabled only while there is one.
  A_ApplyCrop->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  FLeaveCrop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // An enabled shortcut would take Escape from the rest of the window, so UpdateActions turns it
  // on only while tbCrop is checked.
  FLeaveCrop->setEnabled(false);
  connect(FLeaveCrop, &QShortcut::activated, this, [this] { tbCrop->setChecked(false); });

  // A photo decoded at a reduced scale covers only the fit it was decoded for.
  const auto fit = [this](TImageFit imageFit) {
    // Choosing the current fit again needs no load. Another fit first swaps a reduced picture for
    // the whole one, and if that load fails the view keeps its fit.
    if (imageFit == FImgView->ImageFit() || LoadWholeImage()) FImgView->SetImageFit(imageFit);
  };
  connect(A_FitWidth, &QAction::triggered, this, [fit] { fit(ifFitWidth); });
  connect(A_FitHeight, &QAction::triggered, this, [fit] { fit(ifFitHeight); });
  connect(A_OriginalSize, &QAction::triggered, this, [fit] { fit(ifOriginalSize); });
  connect(A_FitWindow, &QAction::triggered, this, [fit] { fit(ifFitWindow); });
  connect(A_FlipH, &QAction::triggered, this, &TMainForm::FlipHorizontal);
  connect(A_FlipV, &QAction::triggered, this, &TMainForm::FlipVertical);
  connect(A_RotateL, &QAction::triggered, this, [this] { RotateImage(0); });
  connect(A_RotateR, &QAction::triggered, this, [this] { RotateImage(1); });
  connect(A_ApplyRotation, &QAction::triggered, this, &TMainForm::ApplyFineRotation);
  connect(A_Brightness, &QAction::triggered, this, &TMainForm::ChangeBrightness);
  connect(tbCrop, &QAction::toggled, this, &TMainForm::tbCropClick);
  connect(A_ApplyCrop, &QAction::triggered, this, &TMainForm::ApplyCropping);
  connect(A_SaveImage, &QAction::triggered, this, [this] { SaveChangedImage(true); });
  connect(A_NewImage, &QAction::triggered, this, &TMainForm::tbNewImageClick);
  connect(A_AddFolder, &QAction::triggered, this, &TMainForm::A_AddFolderExecute);
  connect(A_Scan, &QAction::triggered, this, &TMainForm::ScanItemClick);
  connect(A_Discard, &QAction::triggered, this, &TMainForm::A_DiscardExecute);
  connect(A_NewAlbum, &QAction::triggered, this, &TMainForm::A_NewAlbumExecute);
  connect(A_SaveAlbums, &QAction::triggered, this, &TMainForm::SaveAlbums);
  connect(A_CreateCD, &QAction::triggered, this, &TMainForm::CreateCD);
  connect(A_Exit, &QAction::triggered, this, &QWidget::close);
  // The two factors undo each other, as 1.25 times 0.8 is 1: a scale of 0.5 goes to 0.625 and back
  // to 0.5.
  connect(A_ZoomIn, &QAction::triggered, this, [this] { Zoom(1.25f); });
  connect(A_ZoomOut, &QAction::triggered, this, [this] { Zoom(0.8f); });
  connect(A_FullScreen, &QAction::toggled, this, [this](bool on) {
    // Only the full-screen bit changes, so a maximized window is still maximized when it leaves
    // the full screen.
    setWindowState(on ? windowState() | Qt::WindowFullScreen : windowState() & ~Qt::WindowFullScreen);
  });
}

void TMainForm::Zoom(float factor)
{
  if (!LoadWholeImage()) return;
  // setChecked emits toggled but not triggered, so clearing the ticks does not run the fit
  // handlers.
  for (QAction* fit : {A_FitWidth, A_FitHeight, A_OriginalSize, A_FitWindow}) fit->setChecked(false);
  // The scale is read after LoadWholeImage, which may have put another bitmap into the view, and
  // before the fit is given up.
  const float scale = FImgView->Scale() * factor;
  // This value equals none of the four fits, so picking any of them after a zoom counts as a
  // change in the fit handler of CreateActions.
  FImgView->SetImageFit(ifZoomed);
  FImgView->SetScale(scale);
}

void TMainForm::CreateToolBars()
{
  const auto makeBar = [this](const char* name, const QString& title) {
    auto* bar = new QToolBar(title, this);
    bar->setObjectName(name);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    bar->setFloatable(false);
    bar->setIconSize(QSize(20, 20));
    return bar;
  };
  FileBar = makeBar("FileBar", "File Tools");
  FileBar->addAction(A_Exit);
  FileBar->addSeparator();
  FileBar->addActions({A_NewAlbum, A_NewImage, A_AddFolder, A_Scan});
  FileBar->addSeparator();
  FileBar->addActions({A_SaveAlbums, A_CreateCD});

  PositionBar = makeBar("PositionBar", "Image Sizing and Rotation");
  PositionBar->addActions({A_FitWindow, A_FitWidth, A_FitHeight, A_OriginalSize});
  PositionBar->addSeparator();
  PositionBar->addAction(A_Discard);

  ModifyBar = makeBar("ModifyBar", "Image Modification");
  ModifyBar->addActions({A_FlipH, A_FlipV, A_RotateL, A_RotateR});
  udRotate = new TAngleBox(ModifyBar);
  // In hundredths of a degree this allows 18 degrees either way.
  udRotate->setRange(-1800, 1800);
  udRotate->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // A preview turns the whole photo: only a committed value (Enter, the arrows, leaving the
  // box) is previewed, not each key typed on the way to it.
  udRotate->setKeyboardTracking(false);
  SetHint(udRotate, "Rotate Image: the arrows turn it by 0.01°, up clockwise, down counter-clockwise|"
                    "Arrows turn the image by 0.01°");
  // The position is hundredths of a degree; positive turns the picture clockwise.
  connect(udRotate, &QSpinBox::valueChanged, this, [this](int position) {
    // PreviewRotation takes degrees with the opposite sign: a position of 250 passes -2.5, which
    // turns the picture 2.5 degrees clockwise.
    PreviewRotation(-position / 100.0);
    // A_ApplyRotation is enabled only while the box is not at 0, so a new value has to refresh the
    // actions.
    UpdateActions();
  });
  ModifyBar->addWidget(udRotate);
  ModifyBar->addActions({A_ApplyRotation, A_Brightness, tbCrop, A_ApplyCrop, A_SaveImage});
}

void TMainForm::SetNarrowestWidth()
{
  // However the bars are arranged, the narrowest window still holds all of them in one row,
  // so no command hides behind a bar's overflow button.
  int barsWidth = 2 * style()->pixelMetric(QStyle::PM_ToolBarFrameWidth);
  for (QToolBar* bar : {FileBar, PositionBar, ModifyBar}) barsWidth += bar->sizeHint().width();
  // And its hint panel still shows the longest hint whole.
  QLabel* hintPanel = FStatusPanels[3];
  int longestHint = 0;
  // The search goes through children at any depth, and both widgets and actions have a statusTip
  // property. An object without one yields an invalid variant and is skipped. Hints set after this
  // point are not measured, which is why CreateLayout and CreateMenus come first.
  for (const QObject* child : findChildren<QObject*>()) {
    const QVariant hint = child->property("statusTip");
    if (hint.isValid()) longestHint = std::max(longestHint, hintPanel->fontMetrics().horizontalAdvance(hint.toString()));
  }
  hintPanel->setMinimumWidth(longestHint + 2 * hintPanel->frameWidth());
  // The minimum set in the constructor stays the floor: with bars 720 wide and a status bar
  // needing 690, a minimum of 600 becomes 720.
  setMinimumWidth(std::max({minimumWidth(), barsWidth, statusBar()->minimumSizeHint().width()}));
}

void TMainForm::CreateLayout()
{
  AlbumPanel = new QWidget;
  auto* albumLayout = new QVBoxLayout(AlbumPanel);
  albumLayout->setContentsMargins(0, 0, 0, 0);
  albumLayout->setSpacing(2);
  auto* Panel4 = new QLabel("Albums:");
  Panel4->setFrameShape(QFrame::StyledPanel);
  albumLayout->addWidget(Panel4);

  FAlbumTree = new TAlbumTree;
  SetHint(FAlbumTree, "Albums and photos|List of albums and photos");
  albumLayout->addWidget(FAlbumTree, 1);

  auto* Panel3 = new QWidget;
  Panel3->setFixedHeight(130);
  auto* thumbLayout = new QHBoxLayout(Panel3);
  thumbLayout->setContentsMargins(5, 5, 5, 5);
  FThumbView = new TPictureBox(QSize(120, 120), TPictureMode::OwnSize);
  SetHint(FThumbView, "Double-click to display full image");
  // The double-click on the thumbnail is caught in eventFilter, as the picture box has no signal
  // connected for it here.
  FThumbView->installEventFilter(this);
  thumbLayout->addWidget(FThumbView);
  thumbLayout->addStretch();
  albumLayout->addWidget(Panel3);
  AlbumPanel->setMinimumWidth(185);
  AlbumPanel->setMaximumWidth(300);

  FImgView = new TImageView;
  SetHint(FImgView, "Ctrl-click to move image");
  // The filter sits on the viewport because a scroll area gets its mouse events there, not on the
  // view itself.
  FImgView->viewport()->installEventFilter(this);
  connect(FImgView, &TImageView::CropFrameChanged, this, &TMainForm::UpdateActions);
  FImgViewDrop = new TFileDropTarget(FImgView->viewport());
  FImgViewDrop->OnEnter = [this](const QStringList& files, const QPoint&) { return FImgViewDropEnter(files); };
  // Moving over the view is judged by the same test as entering it, so the position does not
  // matter here, unlike in the tree, where it picks the album.
  FImgViewDrop->OnDragOver = FImgViewDrop->OnEnter;
  FImgViewDrop->OnDrop = [this](const QStringList& files, const QPoint&) { FImgViewDropDrop(files); };

  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->setHandleWidth(5);
  Splitter1->setOpaqueResize(true);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(AlbumPanel);
  // FPhotoGrid has to exist before the stack below takes it as its second page.
  CreateGrid();
  FRightPane = new QStackedWidget;
  FRightPane->addWidget(FImgView);
  FRightPane->addWidget(FPhotoGrid);
  Splitter1->addWidget(FRightPane);
  // Extra width goes to the right pane alone. The album column keeps a stretch of 0 and stays
  // between 185 and 300 pixels wide.
  Splitter1->setStretchFactor(1, 1);
  setCentralWidget(Splitter1);

  // The loop variable is a reference to the pointer, so the new labels land in FStatusPanels
  // itself. Panel 1 shows sizes, panel 2 the image file of the selected photo, and panel 3 hints
  // and messages.
  for (QLabel*& panel : FStatusPanels) {
    panel = new QLabel;
    panel->setFrameShape(QFrame::StyledPanel);
  }
  // Panel 0 is never written: it gives its room up first. The hint panel takes what is left,
  // so a hint reads whole rather than cut after a few letters.
  FStatusPanels[0]->setMaximumWidth(150);
  FStatusPanels[1]->setFixedWidth(150);
  FStatusPanels[2]->setFixedWidth(200);
  for (size_t i = 0; i < FStatusPanels.size(); ++i) statusBar()->addWidget(FStatusPanels[i], i == 3 ? 1 : 0);

  FTreeMenu = new QMenu(this);
  FTreeMenu->addAction(A_NewAlbum);
  FTreeMenu->addSeparator();
  TreeEdit = FTreeMenu->addAction("Change Photo Properties...");
  SetHint(TreeEdit, "Modify photo|Change photo's caption or notes");
  TreeDelete = FTreeMenu->addAction("&Remove");
  SetHint(TreeDelete, "Delete album or slide/Delete the selected album/slide");
  // Delete removes the selected node while the tree has the focus.
  TreeDelete->setShortcuts(StandardKeys(QKeySequence::Delete));
  TreeDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut with this context works through the widgets that hold the action. In the menu alone
  // it would not react while the tree has the focus.
  FAlbumTree->addAction(TreeDelete);
  FTreeMenu->addSeparator();
  TreeShowImage = FTreeMenu->addAction("&Show Full Image");
  SetHint(TreeShowImage, "Display Image|Show full-size image");
  connect(FTreeMenu, &QMenu::aboutToShow, this, &TMainForm::FTreeMenuPopup);
  connect(TreeEdit, &QAction::triggered, this, &TMainForm::TreeEditClick);
  connect(TreeDelete, &QAction::triggered, this, &TMainForm::TreeDeleteClick);
  connect(TreeShowImage, &QAction::triggered, this, &TMainForm::ShowFullImage);

  FPhotoMenu = new QMenu(this);
  // FAlbumTreeDragDrop opens this menu at the drop, and the nodes to act on wait in FDragNode and
  // FDropNode until one of the two items is picked.
  PhotoMove = FPhotoMenu->addAction("Move Here");
  SetHint(PhotoMove, "Move Image|Move the image to this album");
  PhotoCopy = FPhotoMenu->addAction("Copy Here");
  SetHint(PhotoCopy, "Copy Image|Copy image to this album");
  connect(PhotoMove, &QAction::triggered, this, [this] { PhotoMoveClick(true); });
  connect(PhotoCopy, &QAction::triggered, this, [this] { PhotoMoveClick(false); });

  connect(FAlbumTree, &TAlbumTree::LeftClicked, this, &TMainForm::FAlbumTreeClick);
  connect(FAlbumTree, &TAlbumTree::RightReleased, this, &TMainForm::FAlbumTreeMouseUp);
  // The keyboard moves show the thumbnail and sizes; the editor keeps its image.
  connect(FAlbumTree, &TAlbumTree::KeyMoved, this, [this] { ShowSelection(false); });
  connect(FAlbumTree, &QTreeWidget::itemDoubleClicked, this, &TMainForm::TreeEditClick);
  connect(FAlbumTree, &TAlbumTree::NodeDropped, this, &TMainForm::FAlbumTreeDragDrop);
  connect(FAlbumTree, &TAlbumTree::ImageDropped, this, &TMainForm::FAlbumTreeImageDrop);
  // A callback rather than a signal, because the tree needs the yes or no as an answer.
  FAlbumTree->AcceptsImageAt = [this](TTreeNode* node) { return FAlbumTreeImageOver(node); };
  FAlbumTree->SetEmptyText(QString("Make an album with %1, then drop photos or a folder on it")
                               .arg(A_NewAlbum->shortcut().toString(QKeySequence::NativeText)));
  FTreeDrop = new TFileDropTarget(FAlbumTree->viewport());
  FTreeDrop->OnEnter = [this](const QStringList& files, const QPoint&) { return FTreeDropEnter(files); };
  FTreeDrop->OnDragOver = [this](const QStringList& files, const QPoint& pos) { return FTreeDropDragOver(files, pos); };
  FTreeDrop->OnDrop = [this](const QStringList& files, const QPoint& pos) { FTreeDropDrop(files, pos); };
  connect(FAlbumTree, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item) { FAlbumTreeEdited(static_cast<TTreeNode*>(item)); });
  // The enabling rules depend on whether the tree holds nodes.
  connect(FAlbumTree->model(), &QAbstractItemModel::rowsInserted, this, &TMainForm::UpdateActions);
  connect(FAlbumTree->model(), &QAbstractItemModel::rowsRemoved, this, &TMainForm::UpdateActions);
  connect(FAlbumTree->model(), &QAbstractItemModel::modelReset, this, &TMainForm::UpdateActions);
}

void TMainForm::CreateMenus()
{
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction(A_NewAlbum);
  file->addActions({A_NewImage, A_AddFolder});
  file->addAction(A_SaveAlbums);
  file->addSeparator();
  FilePrefs = file->addAction("&Preferences...");
  connect(FilePrefs, &QAction::triggered, this, &TMainForm::FilePrefsClick);
  QMenu* toolbars = file->addMenu("&Toolbars");
  FileTools = toolbars->addAction("&File Tools");
  PositionTools = toolbars->addAction("Image &Sizing and Rotation");
  ModifyTools = toolbars->addAction("Image &Modification");
  int tag = 0;
  for (QAction* item : {FileTools, PositionTools, ModifyTools}) {
    item->setCheckable(true);
    // tag is captured by value, so the three items keep 0, 1 and 2. ToolbarCheck looks its bars up
    // by these numbers, so the order here and in its array must stay the same.
    connect(item, &QAction::triggered, this, [this, tag] { ToolbarCheck(tag); });
    ++tag;
  }
  file->addSeparator();
  file->addAction(A_Exit);

  ScannerMenu = menuBar()->addMenu("&Scanner");
  ScannerMenu->addAction(A_Scan);
  SelectSource = ScannerMenu->addMenu("Select So&urce");
  connect(ScannerMenu, &QMenu::aboutToShow, this, &TMainForm::ScanMenuPopup);

  QMenu* image = menuBar()->addMenu("&Image");
  auto* fitItems = new QActionGroup(this);
  fitItems->addAction(AddItemFor(image, A_FitWidth, "&Fit to Width"));
  fitItems->addAction(AddItemFor(image, A_FitHeight, A_FitHeight->text()));
  fitItems->addAction(AddItemFor(image, A_OriginalSize, A_OriginalSize->text()));
  fitItems->addAction(AddItemFor(image, A_FitWindow, A_FitWindow->text()));
  // These items are actions of their own and need a group of their own. It is optional like the
  // group of the real fit actions, so that after a zoom none of the four has to be ticked.
  fitItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  image->addActions({A_ZoomIn, A_ZoomOut, A_FullScreen});
  image->addSeparator();
  image->addActions({A_FlipV, A_FlipH});
  image->addSeparator();
  image->addActions({A_RotateL, A_RotateR});
  image->addSeparator();
  AddItemFor(image, A_Brightness, "&Brightness/Gamma/Contrast...");
  image->addSeparator();
  image->addActions({A_ApplyRotation, A_ApplyCrop});
  image->addSeparator();
  image->addActions({A_NewImage, A_AddFolder, A_Discard, A_SaveImage});

  menuBar()->addMenu("&CD")->addAction(A_CreateCD);

  QMenu* help = menuBar()->addMenu("&Help");
  connect(help->addAction("&Contents"), &QAction::triggered, this, [this] { ShowHelpContents(this); });
  help->addSeparator();
  connect(help->addAction("About Pictorvale..."), &QAction::triggered, this, &TMainForm::HelpAboutClick);
}

void TMainForm::FormCreate()
{
  FAlbumsChanged = false;
  FImageChanged = false;
  FImageSource = isNone;
  FImageFile.clear();
  FBurner = std::make_unique<TDiscBurner>();
  FBurner->IdVolume = "Pictorvale";
  FBurner->IdApplication = "Pictorvale";
  // Stored settings come before the tree is loaded, because LoadAlbumTree reads from FAlbumDir.
  // Recovery is offered last, when the tree already holds the albums.
  ApplyStoredSettings();
  // Until FormActivate sets this, UpdateActions keeps the image, album and scan commands disabled.
  FActivated = false;
  UpdateActions();
  LoadAlbumTree();
  OfferRecovery();
}

void TMainForm::changeEvent(QEvent* event)
{
  QMainWindow::changeEvent(event);
  // The event comes both when the window gains and when it loses the activation, and only the gain
  // counts.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TMainForm::FormActivate()
{
  if (FActivated) return;
  // No device search here: the source list is looked for when the Scanner menu first opens.
  FScanSourceName = TPrefs().ScanSource;
  FActivated = true;
  // This must come before the start request is handled: QAction::trigger does nothing on a
  // disabled action, and A_CreateCD is enabled only once FActivated is set and the tree holds an
  // album.
  UpdateActions();
  // The request is emptied as it is taken. It is either the option for the CD window or the path
  // of an image to open.
  const QString request = std::exchange(FStartRequest, QString());
  if (request == QStringLiteral("--create-cd")) A_CreateCD->trigger();
  else if (!request.isEmpty()) LoadImage(QFile::encodeName(request).toStdString(), true);
}

bool TMainForm::event(QEvent* event)
{
  // The long part of the hint under the mouse goes to panel 3.
  if (event->type() == QEvent::StatusTip) {
    FStatusPanels[3]->setText(static_cast<QStatusTipEvent*>(event)->tip());
    // The event ends here. QMainWindow would pass the tip to QStatusBar::showMessage, and such a
    // temporary message hides the panels while it lasts.
    return true;
  }
  return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == FThumbView && event->type() == QEvent::MouseButtonDblClick) ShowFullImage();
  // CreateLayout installs the thumbnail's filter before it creates the view, so the pointer is
  // tested before its viewport is asked for. What the three mouse handlers return decides whether
  // the view still receives the event.
  if (FImgView && watched == FImgView->viewport()) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: return FImgViewMouseDown(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: return FImgViewMouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: return FImgViewMouseUp(static_cast<QMouseEvent*>(event));
    default: break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::UpdateActions()
{
  // The view is asked, not FWorkImage: a photo shown at a reduced scale leaves FWorkImage empty,
  // yet its commands must be available. They load the whole image when they need it.
  const bool hasImage = FActivated && !FImgView->Bitmap().Empty();
  const bool hasNodes = FAlbumTree->AlbumCount() > 0;
  for (QAction* action : {A_FitWidth, A_FitHeight, A_OriginalSize, A_FitWindow, A_FlipH, A_FlipV, A_RotateL, A_RotateR,
                          A_Brightness, A_Discard, tbCrop})
    action->setEnabled(hasImage);
  udRotate->setEnabled(hasImage);
  A_ZoomIn->setEnabled(hasImage);
  A_ZoomOut->setEnabled(hasImage);
  A_ApplyRotation->setEnabled(hasImage && udRotate->value() != 0);
  // A hidden or empty frame selects nothing: cropping to it would leave no picture.
  const TBitmap32& shown = FImgView->Bitmap();
  A_ApplyCrop->setEnabled(hasImage && tbCrop->isChecked() && FImgView->CropVisible() &&
                          !CropBounds(FImgView->CropFrame(), shown.Width(), shown.Height()).Empty());
  FLeaveCrop->setEnabled(tbCrop->isChecked());
  A_SaveImage->setEnabled(FActivated && FImageChanged);
  // No hint about an image that is not there.
  const QString panHint = hasImage ? QStringLiteral("Ctrl-click to move image") : QString();
  if (FImgView->statusTip() != panHint) {
    // The panel is cleared only if it still shows the view's old tip, so another message survives.
    // The comparison needs the old tip and therefore comes before setStatusTip.
    if (FStatusPanels[3]->text() == FImgView->statusTip()) FStatusPanels[3]->clear();
    FImgView->setStatusTip(panHint);
    FImgView->setToolTip(panHint);
  }
  for (QAction* action : {A_NewAlbum, A_Scan, A_NewImage, A_AddFolder}) action->setEnabled(FActivated);
  SelectSource->setEnabled(FActivated);
  // One album is enough, even one without photos.
  A_SaveAlbums->setEnabled(FActivated && hasNodes);
  A_CreateCD->setEnabled(FActivated && hasNodes);
  FilePrefs->setEnabled(FActivated);
  UpdateRightPane();
}

// The CD window loads the albums from their files, so unsaved changes go to disk first.
void TMainForm::CreateCD()
{
  if (FAlbumsChanged && !SaveAlbums()) return;
  ShowCDWindow(this, *FBurner, FAlbumDir, FImageDir, FThumbDir);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
  if (FormClose()) event->accept();
  else event->ignore();
}

bool TMainForm::FormClose()
{
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
  // A scanned image has the source isNone and counts as new even when unchanged. An unchanged
  // picture opened from a file is not asked about here, although ImageUnsaved counts it.
  if (!FImgView->Bitmap().Empty() && (FImageChanged || FImageSource == isNone)) {
    answer = AskDialog("Image Modified",
                       "The currently-displayed image is new or has been changed.\n\n"
                       "Do you want to discard the image and exit?",
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // No and Cancel both keep the window open: the question is whether to discard, so only Yes
    // lets the image go.
    if (answer != QMessageBox::Yes) return false;
  }
  if (FAlbumsChanged) {
    answer = AskDialog("Albums Modified", "Do you want to save the changes you made to your albums?",
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // No goes on to close without saving, while Cancel stops the close.
    if (answer == QMessageBox::Cancel) return false;
  }
  // A failed save keeps the window open, so the changes are not lost with it.
  if (answer == QMessageBox::Yes && !SaveAlbums()) return false;
  // From here on the close is certain. A Cancel or a failed save has returned above, so released
  // files are not erased for a window that stays open.
  AlbumsSettled();
  EraseReleasedFiles();
  StoreSettings();
  return true;
}

QMessageBox::StandardButton TMainForm::AskDialog(const QString& caption, const QString& text,
                                                 QMessageBox::StandardButtons buttons)
{
  QMessageBox box(QMessageBox::NoIcon, caption, text, buttons, this);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TMainForm::ToolbarCheck(int tag)
{
  // The position in this array is the tag that CreateMenus gave the item: 0 for the file tools, 1
  // for sizing and rotation, 2 for modification. A tag outside that range makes at() throw.
  const std::array<std::pair<QToolBar*, QAction*>, 3> bars{
      {{FileBar, FileTools}, {PositionBar, PositionTools}, {ModifyBar, ModifyTools}}};
  const auto& [bar, item] = bars.at(static_cast<size_t>(tag));
  bar->setVisible(item->isChecked());
}

void TMainForm::HelpAboutClick()
{
  QMessageBox about(QMessageBox::NoIcon, "About Pictorvale",
                    QString("<h3>Pictorvale</h3><p>Version %1</p><p>Organize your photos and store them on a CD</p>")
                        .arg(PV_VERSION),
                    QMessageBox::Ok, this);
  about.setIconPixmap(ProgramIcon("create-cd").pixmap(48));
  about.exec();
}

void TMainForm::ShowError(const std::exception& error)
{
  QMessageBox::critical(this, "Pictorvale", MessageText(error.what()));
}

// --- Albums on disk -------------------------------------------------------------------------

void TMainForm::LoadAlbumTree()
{
  TBusyCursor busy;
  // The photos are read from the album files when first needed.
  ShowAlbums(LoadAlbums(FAlbumDir, false), true);
}

void TMainForm::ShowAlbums(TAlbumList albums, bool unread)
{
  // The tree takes all albums in one insertion; their photos wait until they are needed.
  QList<QTreeWidgetItem*> nodes;
  for (auto& album : albums) {
    // The path is taken before the album is moved into its node, since album is null afterwards. A
    // node given an empty path has no photos waiting in a file.
    const std::string file = unread ? JoinLocalName(FAlbumDir, album->FileName) : std::string();
    nodes << new TTreeNode(std::move(album), file);
  }
  FAlbumTree->addTopLevelItems(nodes);
  UpdateActions();
}

bool TMainForm::SaveAlbums()
{
  // One failing album does not stop the others: its title is collected and the loop goes on. The
  // result is true only when every album was written.
  QStringList failed;
  std::set<std::string> written;
  {
    TBusyCursor busy;
    for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) {
      TTreeNode* node = FAlbumTree->AlbumAt(i);
      TAlbum& album = *node->Album();
      // The row in the tree becomes the stored position, so the third album gets 2 however it was
      // numbered before.
      album.Position = i;
      // An album whose file can no longer be read is not written over with no photos.
      if (!node->ReadPhotos()) {
        failed << StoredQText(album.Title);
        continue;
      }
      // An album whose photos have nodes gets copies of them for the writing only.
      const bool copied = node->childCount() > 0;
      // The nodes keep their photos and the album gets copies, which it owns until they are
      // cleared after the write. An album without photo nodes skips this loop, is written with the
      // list it already holds, and keeps that list.
      for (int j = 0; j < node->childCount(); ++j) album.AddPhoto(std::make_unique<TPhoto>(*node->Child(j)->Photo()));
      // The file name came from the folder listing or was made here: it is used as it is, and
      // no two albums may ever share one file.
      const std::string path = JoinLocalName(FAlbumDir, album.FileName);
      // The tests run from left to right: an empty path fails before it is recorded, and a path
      // already in written fails before SaveToFile. With two albums of the same file name the
      // first is saved and the second is reported, so neither overwrites the other.
      if (path.empty() || !written.insert(path).second || !album.SaveToFile(path)) failed << StoredQText(album.Title);
      // The list keeps the name it was read with.
      if (copied) album.Project.Clear(true);
    }
  }
  if (!failed.isEmpty()) {
    AlbumsEdited();
    QMessageBox::warning(this, "Albums Not Saved",
                         "These albums could not be saved; their files are unchanged:\n\n" + failed.join('\n'));
    return false;
  }
  AlbumsSettled();
  return true;
}

std::string TMainForm::NewAlbumName() const
{
  // Unsaved albums have no file yet, so their names are checked in the tree too.
  return NextAlbumName(std::time(nullptr), [this](const std::string& name) {
    // True reports the name as taken, whether by an album in the tree or by a file in the album
    // folder.
    for (int i = 0; i < FAlbumTree->AlbumCount(); ++i)
      if (FAlbumTree->AlbumAt(i)->Album()->FileName == name) return true;
    return FileExists(FAlbumDir + name);
  });
}

void TMainForm::UseStorageFolders(const std::string& base)
{
  const TStorageFolders folders = MakeStorageFolders(base);
  // The paths that depend on base change together here. NewAlbumName appends a name directly to
  // FAlbumDir, so it relies on the folder ending in a separator.
  FAlbumDir = folders.AlbumDir;
  FJournalFile = WithSeparator(base) + "Albums.recovery";
  FImageDir = folders.ImageDir;
  FThumbDir = folders.ThumbDir;
  // The grid model has its own setting for the thumbnail folder and must be told of the change. It
  // therefore has to exist before this method is first called.
  FGridModel->SetThumbDir(FThumbDir);
}

// --- Album tree -----------------------------------------------------------------------------

void TMainForm::FAlbumTreeClick()
{
  FStatusPanels[1]->clear();
  if (FAlbumTree->AlbumCount() == 0 || !FAlbumTree->Selected()) return;
  // This comes before tbDiscardClick, which drops the image without a question.
  AskSaveChangedImage();
  // Adding the image to an album selects its new photo.
  TTreeNode* node = FAlbumTree->Selected();
  if (!node) return;
  tbDiscardClick();
  // Set after tbDiscardClick, which resets the source to isNone. Otherwise the selected photo
  // would count as a scanned image without a file.
  if (node->IsPhoto()) FImageSource = isAlbum;
  if (!ShowSelection()) return;
  tbCrop->setChecked(false);
  FImgView->SetCropVisible(false);
  FCropDragging = false;
}

// The result is false only when the thumbnail of a selected photo cannot be loaded. Keyboard moves
// pass report as false, so stepping past a damaged thumbnail opens no message box, while a click
// does.
bool TMainForm::ShowSelection(bool report)
{
  FStatusPanels[1]->clear();
  FStatusPanels[2]->clear();
  TTreeNode* node = FAlbumTree->Selected();
  // A selected photo makes the grid show its album with that photo marked. A selected album passes
  // no photo, and no selection passes no album either.
  FPhotoGrid->ShowAlbum(node ? node->AlbumNode() : nullptr, node && node->IsPhoto() ? node : nullptr);
  UpdateRightPane();
  if (!node) return true;
  uint32_t size = 0;
  if (node->IsPhoto()) {
    const TPhoto& photo = *node->Photo();
    size = photo.ImageSize + photo.ThumbSize;
    try {
      ShowThumbnail(photo.ImageFile);
    } catch (const std::exception& error) {
      // Without this the thumbnail of the previously selected photo would stand beside the new
      // selection.
      ClearThumbnail();
      if (report) ShowError(error);
      return false;
    }
    FStatusPanels[2]->setText(QString::fromStdString(photo.ImageFile));
  } else {
    size = AlbumBytes();
    ClearThumbnail();
  }
  FStatusPanels[1]->setText(QString::fromStdString(SizeText(size)));
  return true;
}

void TMainForm::ShowThumbnail(const std::string& imageFile)
{
  // An exception from LoadJpeg leaves the old picture in place, because it comes before SetBitmap.
  // The callers decide what to do: ShowSelection clears the box and may report it,
  // FAlbumTreeMouseUp ignores it.
  FThumbView->SetBitmap(LoadJpeg(JoinStoredName(FThumbDir, imageFile)));
}

void TMainForm::ClearThumbnail()
{
  FThumbView->Clear();
}

void TMainForm::ClearPictures()
{
  FImgView->SetBitmap(TBitmap32());
  ClearThumbnail();
  UpdateActions();
}

void TMainForm::AskSaveChangedImage()
{
  if (!ImageUnsaved()) return;
  if (AskDialog("Image Changed", "The image has been modified - save the changes?",
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    SaveChangedImage(false);
  FImageChanged = false;
}

bool TMainForm::ImageUnsaved() const
{
  // A scan (isNone) and a picture opened from a file (isFile) count as unsaved even without
  // changes, because they are not in an album yet. An album photo or a duplicate's copy counts
  // only once it is changed.
  return !FImgView->Bitmap().Empty() && (FImageChanged || FImageSource == isNone || FImageSource == isFile);
}

uint32_t TMainForm::AlbumBytes() const
{
  TTreeNode* node = FAlbumTree->Selected();
  if (!node) return 0;
  // A selected photo stands for its whole album. Images of 200000 and 300000 bytes with thumbnails
  // of 5000 and 6000 give 511000, whichever of the two photos is selected.
  TTreeNode* album = node->AlbumNode();
  uint32_t bytes = 0;
  for (int i = 0; i < album->PhotoCount(); ++i) {
    const TPhoto& photo = *album->PhotoAt(i);
    bytes += photo.ImageSize + photo.ThumbSize;
  }
  return bytes;
}

QStringList TMainForm::AlbumTitles() const
{
  QStringList titles;
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) titles << FAlbumTree->AlbumAt(i)->text(0);
  return titles;
}

TTreeNode* TMainForm::FindPhotoByFile(const std::string& path) const
{
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) {
    TTreeNode* album = FAlbumTree->AlbumAt(i);
    for (int j = 0; j < album->PhotoCount(); ++j) {
      // The folder of path plays no part in the match, and the first hit in tree order wins.
      if (!SameImageName(path, album->PhotoAt(j)->ImageFile)) continue;
      // The search reads photos without creating nodes. Only the album with the hit gets its nodes
      // now, and index j names the same photo in both PhotoAt and Child.
      album->Populate();
      return album->Child(j);
    }
  }
  return nullptr;
}

int TMainForm::CheckDupImage(const std::string& path, TTreeNode*& node)
{
  node = FindPhotoByFile(path);
  // -1 means that no photo uses the name, so the caller may take the file without a question.
  // Otherwise node points at the photo found, and the answer is idDupYes or idDupNo. The dialog
  // can throw when it cannot show that photo's image, which CheckDroppedFile catches.
  if (!node) return -1;
  TUsedImageForm form(this, FImageDir, node->AlbumNode()->text(0), *node->Photo());
  return form.exec() == QDialogButtonBox::Yes ? idDupYes : idDupNo;
}

void TMainForm::A_NewAlbumExecute()
{
  auto album = std::make_unique<TAlbum>();
  album->FileName = NewAlbumName();
  album->Title = "New Album";
  album->Project.Name = "Untitled";
  album->Position = FAlbumTree->AlbumCount();
  NewAlbum(std::move(album));
  // NewAlbum has taken the album over, so its node is fetched from the tree, where the new album
  // is the last one.
  TTreeNode* node = FAlbumTree->AlbumAt(FAlbumTree->AlbumCount() - 1);
  // The name is typed in place. The edit comes back through itemChanged to FAlbumTreeEdited, which
  // does the renaming.
  FAlbumTree->editItem(node);
}

void TMainForm::FAlbumTreeEdited(TTreeNode* node)
{
  // itemChanged also fires for photo nodes and for changes made by code. Only an album whose shown
  // text differs from its title goes on to RenameAlbum.
  if (node->IsPhoto()) return;
  // The stored title may be in the Windows code page: compare what is shown.
  if (node->text(0) == StoredQText(node->Album()->Title)) return;
  RenameAlbum(node, node->text(0).toStdString());
}

void TMainForm::TreeEditClick()
{
  TTreeNode* node = FAlbumTree->Selected();
  if (!node) return;
  if (!node->IsPhoto()) {
    FAlbumTree->editItem(node);
    return;
  }
  TPhoto& photo = *node->Photo();
  // The editor's image serves only when it is this photo's; any other photo's picture is
  // loaded just for the dialog.
  TBitmap32 loaded;
  TExifInfo exif;
  // For an album photo FImageFile holds the stored name, not a full path, so it can be compared
  // directly. A photo shown at a reduced scale leaves FWorkImage empty and takes the loading
  // branch.
  const bool shown = !FWorkImage.Empty() && FImageSource == isAlbum && FImageFile == photo.ImageFile;
  if (shown) {
    exif = FImageOrigin.Exif;
  } else {
    try {
      TBusyCursor busy;
      const std::string file = JoinStoredName(FImageDir, photo.ImageFile);
      loaded = LoadJpeg(file);
      exif = ReadPhotoSource(file).Exif;
    } catch (const std::exception& error) {
      ShowError(error);
      return;
    }
  }
  // The dialog edits a copy, so Cancel leaves the photo as it was, and ChangePhoto still finds the
  // old values in the node when it gets the new ones.
  TPhoto changed = photo;
  TPhotoForm form(this, changed, shown ? &FWorkImage : &loaded, exif);
  if (form.exec() == QDialog::Accepted) ChangePhoto(node, changed);
}

void TMainForm::ShowFullImage()
{
  TTreeNode* node = FAlbumTree->Selected();
  if (!node || !node->IsPhoto()) return;
  TBusyCursor busy;
  FImageSource = isAlbum;
  FImageFile = node->Photo()->ImageFile;
  // The old image goes before the load, so a photo that cannot be read leaves an empty editor and
  // not the previous picture under the new photo's name.
  FImgView->SetBitmap(TBitmap32());
  FWorkImage.Delete();
  ForgetEdits();
  TBitmap32 shown;
  try {
    const std::string file = JoinStoredName(FImageDir, FImageFile);
    const TImageSize whole = LoadJpeg(file, shown, ViewFitBox());
    // LoadJpeg returns the full size and may fill shown with fewer pixels. A photo of 6000 by 4000
    // decoded to 3000 by 2000 leaves FWorkImage empty, which ShownReduced recognizes; at equal
    // sizes the bitmap serves for editing at once.
    if (whole == TImageSize{shown.Width(), shown.Height()}) FWorkImage = shown;
    FImageOrigin = ReadPhotoSource(file);
  } catch (const std::exception& error) {
    ShowError(error);
    UpdateActions();
    return;
  }
  FImgView->SetBitmap(std::move(shown));
  UpdateActions();
}

bool TMainForm::ShownReduced() const
{
  // An empty FWorkImage beside a filled view is the mark of a reduced picture. Code that shows an
  // album photo must keep to this, or LoadWholeImage would skip the load or repeat it.
  return FImageSource == isAlbum && FWorkImage.Empty() && !FImgView->Bitmap().Empty();
}

TImageSize TMainForm::ViewFitBox() const
{
  // The screen's size rather than the view's: the window may grow to it without a new decode.
  const QSize screen = FImgView->screen()->size() * FImgView->devicePixelRatioF();
  switch (FImgView->ImageFit()) {
  // The box is in device pixels, and the side that the fit does not bind is 0. A screen of 1920 by
  // 1080 at a ratio of 2 gives 3840 and 0 here. The original size and a zoomed view get an empty
  // box.
  case ifFitWidth: return {screen.width(), 0};
  case ifFitHeight: return {0, screen.height()};
  case ifFitWindow: return {screen.width(), screen.height()};
  default: return {};
  }
}

bool TMainForm::LoadWholeImage()
{
  // Without a reduced picture nothing is loaded: the result is true when the whole image is
  // already there and false when the editor is empty. Callers can therefore use this one test
  // before any work on the pixels.
  if (!ShownReduced()) return !FWorkImage.Empty();
  TBusyCursor busy;
  try {
    FWorkImage = LoadJpeg(JoinStoredName(FImageDir, FImageFile));
  } catch (const std::exception& error) {
    ShowError(error);
    return false;
  }
  // The view changes to the same pixels as FWorkImage, so a crop frame or scale set from now on
  // refers to the whole image. A failed load has returned before this and leaves the reduced
  // picture on view.
  FImgView->SetBitmap(FWorkImage);
  return true;
}

// Drops the editor's image without asking, so callers ask first. A duplicate's copy is deleted
// from disk too, which is why AddImageToAlbum resets the source to isNone before it selects the
// new photo: otherwise the click that follows would remove the file just added.
void TMainForm::tbDiscardClick()
{
  FImgView->SetBitmap(TBitmap32());
  FWorkImage.Delete();
  ForgetEdits();
  // The copy made for a duplicate, by its own full path: never a namesake in another folder.
  if (FImageSource == isDuplicate) RemoveFile(FImageFile);
  ClearThumbnail();
  // Reset only after the removal above, which still needs both the source and the file path.
  FImageSource = isNone;
  FImageFile.clear();
  FImageOrigin = {};
  FImageChanged = false;
  UpdateActions();
}

void TMainForm::FAlbumTreeMouseUp(const QPoint& pos)
{
  if (FAlbumTree->AlbumCount() == 0) return;
  TTreeNode* node = FAlbumTree->NodeAt(pos);
  // The menu's items follow the selection as it opens (FTreeMenuPopup).
  if (node && node->IsPhoto()) {
    const std::string thumb = JoinStoredName(FThumbDir, node->Photo()->ImageFile);
    // A missing thumbnail is passed over quietly and the box keeps its picture.
    if (FileExists(thumb)) {
      TBusyCursor busy;
      try {
        ShowThumbnail(node->Photo()->ImageFile);
      } catch (const std::exception&) {
        // A damaged thumbnail just shows no new picture here.
      }
    }
  }
  // A click beside the nodes selects nothing, and the menu then opens with its photo and remove
  // items disabled. Unlike a left click this does not go through FAlbumTreeClick, so the editor
  // keeps its image.
  FAlbumTree->Select(node);
  FTreeMenu->popup(FAlbumTree->viewport()->mapToGlobal(pos));
}

void TMainForm::FTreeMenuPopup()
{
  TTreeNode* node = FAlbumTree->Selected();
  const bool photo = node && node->IsPhoto();
  TreeShowImage->setEnabled(photo);
  // For an album the item stays disabled. Its title is edited in place instead, which
  // TreeEditClick starts on a double-click.
  TreeEdit->setEnabled(photo);
  TreeDelete->setEnabled(node != nullptr);
}

void TMainForm::TreeDeleteClick()
{
  TTreeNode* node = FAlbumTree->Selected();
  if (!node) return;
  // The remembered drag nodes may be among those about to be destroyed, so the pointers are
  // dropped before any node goes.
  ForgetDragNodes();
  if (node->IsPhoto()) {
    const TPhoto& photo = *node->Photo();
    TDelPhotoForm form(this, FImageDir, FThumbDir, photo);
    if (form.exec() != QDialog::Accepted) return;
    RemovePhotos({node}, form.cxDeleteFile->isChecked());
    FAlbumTreeClick();
    return;
  }
  TDelAlbumForm form(this, node->text(0));
  if (form.exec() != QDialog::Accepted) return;
  FAlbumTree->setUpdatesEnabled(false);
  // The file names are read from the node, so this loop has to run before the node is deleted. The
  // images go only if the box is ticked, the thumbnails in either case.
  for (int i = 0; i < node->PhotoCount(); ++i) {
    const std::string& imageFile = node->PhotoAt(i)->ImageFile;
    if (form.cxDeleteFile->isChecked()) RemoveFile(JoinStoredName(FImageDir, imageFile));
    RemoveFile(JoinStoredName(FThumbDir, imageFile));
  }
  const int index = FAlbumTree->indexOfTopLevelItem(node);
  // The album above is selected next, or the one below when the first is removed. With a single
  // album, index is 0 and topLevelItem(1) returns null, so nothing stays selected.
  QTreeWidgetItem* next = index > 0 ? FAlbumTree->topLevelItem(index - 1) : FAlbumTree->topLevelItem(index + 1);
  FAlbumTree->Select(next);
  // The path is built while the node still owns its album, as both are gone when the file is
  // removed.
  const std::string albumFile = JoinLocalName(FAlbumDir, node->Album()->FileName);
  // Its file is gone at once, so no step may bring it back; the steps point at its nodes.
  ForgetAlbumEdits();
  // Out of the tree first: the tree may measure its rows while a node is being destroyed.
  delete FAlbumTree->takeTopLevelItem(index);
  // A journal write in hand may still be reading the file.
  WaitForJournal();
  RemoveFile(albumFile);
  // Painting was switched off before the removal started. A return added in between would have to
  // switch it on again, or the tree would stay frozen.
  FAlbumTree->setUpdatesEnabled(true);
  if (FAlbumTree->Selected()) FAlbumTreeClick();
  AlbumsEdited();
}

void TMainForm::FAlbumTreeDragDrop(TTreeNode* target, const QPoint& pos)
{
  // The dragged node is the selected one, since a drag in the tree starts from the selection.
  FDragNode = FAlbumTree->Selected();
  FDropNode = target;
  if (!FDragNode || !FDropNode) return;
  if (FDragNode->IsPhoto()) {
    TTreeNode* album = FDragNode->AlbumNode();
    // Only a photo dropped on another photo of its own album is moved without a question, as that
    // can only mean a new order. A drop on an album's own row, even the photo's own album, opens
    // the menu.
    if (FDropNode->IsPhoto() && FDropNode->AlbumNode() == album) {
      TTreeNode* node = FDragNode;
      MovePhotos({node}, album, FDropNode);
      FAlbumTree->Select(node);
      FAlbumTreeClick();
    } else {
      // popup returns at once, before an item is chosen, so the two nodes stay in their fields for
      // PhotoMoveClick.
      FPhotoMenu->popup(FAlbumTree->viewport()->mapToGlobal(pos));
    }
  } else {
    TTreeNode* node = FDragNode;
    // An album dropped on a photo is placed by the album that holds the photo.
    MoveAlbum(node, FDropNode->AlbumNode());
    FAlbumTree->Select(node);
    ClearThumbnail();
    FAlbumTreeClick();
  }
}

void TMainForm::PhotoMoveClick(bool move)
{
  std::vector<TTreeNode*> photos = FDragPhotos;
  // Several dragged photos in FDragPhotos take precedence, and the single node of a tree drag
  // serves only when that list is empty. A dragged album is not accepted here.
  if (photos.empty() && FDragNode && FDragNode->IsPhoto()) photos.push_back(FDragNode);
  if (photos.empty() || !FDropNode) return;
  TTreeNode* target = FDropNode;
  // A drop on a photo puts the photos before it. A drop on an album leaves before null, so no
  // place within the album is named.
  TTreeNode* before = target->IsPhoto() ? target : nullptr;
  if (move) MovePhotos(photos, target->AlbumNode(), before);
  else CopyPhotos(photos, target->AlbumNode(), before);
  FAlbumTree->Select(target);
  // The drag is over. The nodes are forgotten before the click handler runs, so no later command
  // meets pointers from this drop.
  ForgetDragNodes();
  FAlbumTreeClick();
}

void TMainForm::ForgetDragNodes()
{
  // These are plain pointers to nodes that the tree owns. They do not notice a node's deletion, so
  // code that destroys nodes has to call this first.
  FDragNode = nullptr;
  FDropNode = nullptr;
  FDragPhotos.clear();
}

} // namespace pv
