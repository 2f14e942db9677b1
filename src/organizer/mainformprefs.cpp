// The main window's side of the settings: start-up defaults, stored window state, the base
// folder and the image-name counter.
#include <algorithm>
#include <ctime>

#include <QAction>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>

#include "burner/discburner.h"
#include "organizer/albumtree.h"
#include "organizer/drives.h"
#include "organizer/mainform.h"
#include "settings/storage.h"
#include "platform/files.h"
#include "platform/names.h"
#include "settings/prefs.h"
#include "settings/prefsform.h"
#include "widgets/imageview.h"

namespace pv {

namespace {

struct TBarPlace {
  QToolBar* Bar;
  TToolbarState State;
  int DesignedLeft;
  int Top() const { return State.Left >= 0 ? State.Top : 0; }
  int Left() const { return State.Left >= 0 ? State.Left : DesignedLeft; }
};

} // namespace

void TMainForm::ApplyStoredSettings()
{
  InitializeDrives(*FBurner);
  // The scanner default waits for the source list (ScanSourcesFound): no device search at start.
  FillDefaultPrefs(DrivesDefaultsContext(*FBurner, DefaultBaseFolder()));
  const TPrefs prefs;
  UseStorageFolders(BaseFolderOf(prefs.BaseDir));

  TWindowPlacement placement;
  if (ReadWindowPlacement("MainWindow", placement) && placement.Width > 0 && placement.Height > 0) {
    setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
    if (placement.State == 2) setWindowState(Qt::WindowMaximized);
  } else if (const QScreen* screen = this->screen()) {
    // A first start has room for albums and a photo, within the screen's free area.
    const QSize room = screen->availableSize() * 9 / 10;
    resize(std::max(width(), std::min(1024, room.width())), std::max(height(), std::min(720, room.height())));
  }
  const int albumWidth = std::clamp(prefs.AlbumWidth, 185, 300);
  Splitter1->setSizes({albumWidth, std::max(width() - albumWidth, 1)});

  // The fit type holds any stored byte, so an unknown one is written back unchanged.
  FImgView->SetImageFit(static_cast<TImageFit>(prefs.ImgState));
  A_OriginalSize->setChecked(prefs.ImgState == ifOriginalSize);
  A_FitWidth->setChecked(prefs.ImgState == ifFitWidth);
  A_FitHeight->setChecked(prefs.ImgState == ifFitHeight);
  A_FitWindow->setChecked(prefs.ImgState == ifFitWindow);

  // Bars with a saved place sit in rows by their Top and in order of their Left; a bar without
  // one keeps its designed place in the first row.
  std::vector<TBarPlace> places;
  int designedLeft = 0;
  for (auto [bar, state] : {std::pair{FileBar, prefs.FileToolsState}, std::pair{PositionBar, prefs.SizeToolsState},
                            std::pair{ModifyBar, prefs.ModToolsState}}) {
    places.push_back({bar, state, designedLeft});
    designedLeft += bar->sizeHint().width();
  }
  std::stable_sort(places.begin(), places.end(), [](const TBarPlace& a, const TBarPlace& b) {
    return a.Top() != b.Top() ? a.Top() < b.Top() : a.Left() < b.Left();
  });
  for (size_t i = 0; i < places.size(); ++i) {
    if (i > 0 && places[i].Top() != places[i - 1].Top()) addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, places[i].Bar);
    places[i].Bar->setVisible(places[i].State.Visible);
  }
  FileTools->setChecked(prefs.FileToolsState.Visible);
  PositionTools->setChecked(prefs.SizeToolsState.Visible);
  ModifyTools->setChecked(prefs.ModToolsState.Visible);
}

void TMainForm::StoreSettings() const
{
  TPrefs prefs;
  prefs.AlbumWidth = AlbumPanel->width();
  prefs.ImgState = FImgView->ImageFit();
  const int bandTop = menuWidget() ? menuWidget()->geometry().bottom() + 1 : 0;
  for (auto [bar, state] : {std::pair{FileBar, &prefs.FileToolsState}, std::pair{PositionBar, &prefs.SizeToolsState},
                            std::pair{ModifyBar, &prefs.ModToolsState}}) {
    state->Visible = !bar->isHidden();
    // A hidden bar has no place of its own now; it keeps the one stored before.
    if (state->Visible) {
      state->Left = bar->x();
      state->Top = bar->y() - bandTop;
    }
  }
  prefs.Save();

  const QRect normal = normalGeometry();
  WriteWindowPlacement("MainWindow", {normal.x(), normal.y(), normal.width(), normal.height(),
                                      isMaximized() ? 2 : isMinimized() ? 1 : 0});
}

void TMainForm::FilePrefsClick()
{
  ShowPrefsDialog(this, *FBurner, DefaultBaseFolder(), [this] { return ScanSourceNames(); });
  CheckStorageFolders();
}

void TMainForm::CheckStorageFolders()
{
  const std::string base = BaseFolderOf(TPrefs().BaseDir);
  if (WithSeparator(base + "Albums") == FAlbumDir) return;
  // The shown image and the albums belong to the old folders: they are settled there before
  // any name is resolved against the new ones.
  AskSaveChangedImage();
  tbDiscardClick();
  // Albums that could not be saved stay in the old folder's journal, offered at its next use.
  const bool unsaved = FAlbumsChanged && AskDialog("Albums Modified", "Do you want to save the changes you made to your albums?",
                                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
                       !SaveAlbums();
  AlbumsSettled(unsaved);
  EraseReleasedFiles();
  ClearTree();
  UseStorageFolders(base);
  ClearPictures();
  LoadAlbumTree();
  OfferRecovery();
}

std::string TMainForm::NewImageName()
{
  const std::string today = DayText(std::time(nullptr));
  const TImageName name = NextImageName(today, ReadLastScan(), ReadFileNum(), [this](const std::string& file) {
    return FileExists(FImageDir + file) || FileExists(FThumbDir + file);
  });
  WriteLastScan(today);
  WriteFileNum(name.Number);
  return FImageDir + name.Name;
}

} // namespace pv
