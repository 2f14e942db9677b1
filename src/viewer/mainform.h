#pragma once
// TMainForm: Albumscope's window. An album chooser and the zoom controls on top, the photo's
// caption, notes and the album's thumbnails on the left, the full image in the centre.
#include <array>
#include <string>

#include <QMainWindow>
#include <QPoint>

#include "viewer/albumindex.h"
#include "viewer/prefetch.h"
#include "viewer/rowmodel.h"
#include "viewer/thumbcache.h"
#include "widgets/imagefit.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace pv {
class TImageView;
}

namespace pv::viewer {

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // rootDir: the disc root, where the program file lies.
  explicit TMainForm(const std::string& rootDir, QWidget* parent = nullptr);
  ~TMainForm() override;

  void cbxAlbumsChange();
  void FThumbViewClick();
  void TrackBar1Change();
  void sbOriginalClick();
  void sbFitWidthClick();
  void sbFitHeightClick();
  void sbFitWindowClick();
  void cxCenterClick();
  void FileSaveClick();
  // The copy itself, to the name the save dialog returned.
  void SaveImageAs(const QString& chosen);
  void btnSlideShowClick();

  const std::string& RootDir() const { return FRootDir; }
  const std::string& DiscTitle() const { return FTitle; }
  const TAlbumIndex& Disc() const { return FDisc; }
  // Index of the album shown, -1 while none is.
  int CurrentAlbum() const { return FCurrentAlbum; }
  // Rows of FThumbList, one per photo of the album shown.
  int ThumbCount() const;
  int CurrentRow() const;
  void SetCurrentRow(int row);
  // The thumbnail drawn in a row; empty when it is missing or unreadable.
  const TBitmap32& Thumb(int row);
  const TThumbCache& ThumbCache() const { return FThumbCache; }
  // The disc-wide number of the photo selected in FThumbList, -1 for none.
  int SelectedPhoto() const;

  QToolButton* sbExit;
  QComboBox* cbxAlbums;
  QPushButton* btnSlideShow;
  QToolButton* sbOriginal;
  QToolButton* sbFitWidth;
  QToolButton* sbFitHeight;
  QToolButton* sbFitWindow;
  QSlider* TrackBar1;
  QLabel* lblZoom;
  QCheckBox* cxCenter;
  QLabel* lblCaption;
  QPlainTextEdit* FCommentary;
  QListView* FThumbList;
  TImageView* FImgView;
  std::array<QLabel*, 2> FStatusPanels;

  QAction* FileSave;
  QAction* FileExit;
  QAction* ImageFullSize;
  QAction* ImageFitWidth;
  QAction* ImageFitHeight;
  QAction* ImageFitWindow;
  QAction* ImageZoomIn;
  QAction* ImageZoomOut;
  QAction* ViewFullScreen;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void CreateActions();
  void CreateLayout();
  void CreateMenus();
  void FormCreate(const std::string& rootDir);
  void ReadDiscTitle();
  void LoadAlbumList();
  void ClearThumbList();
  void UpdateActions();
  void FormResize();
  void ApplyFit(float scale);
  // The mode of the pressed speed button; a press is the user's choice for the next photos.
  TImageFit PressedFit() const;
  QToolButton* FitButton(TImageFit fit) const;
  void ChooseFit(TImageFit fit);
  float FitModeScale(TImageFit fit) const;
  void ShowError(const std::string& text);
  // Starts decoding the photo after the selected one into spare.
  // Loads a photo of the album as the view shows it.
  TPrefetch::TLoad PhotoLoad(const std::string& imageFile) const;
  void PrefetchNext(TBitmap32 spare);

  bool FPanning = false;
  QPoint FPanPoint;
  std::string FRootDir;
  int FCurrentAlbum = -1;
  std::string FTitle;
  // Where every album and photo lies in Albums.dat; the lists read their rows from it as they
  // draw them.
  TAlbumIndex FDisc;
  TRowModel* FAlbumRows;
  TRowModel* FPhotoRows;
  TThumbCache FThumbCache;
  // The next photo, decoded while this one shows.
  TPrefetch FPrefetch;
};

} // namespace pv::viewer
