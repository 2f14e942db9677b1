#pragma once
// TSlideShowForm: the photos of one album, or of every album of the disc, one after another and
// endlessly, in order or shuffled, at a fixed interval; full screen while the show runs.
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "viewer/albumindex.h"
#include "viewer/prefetch.h"

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace pv {
class TImageView;
}

namespace pv::viewer {

class TSlideShowForm : public QDialog {
  Q_OBJECT
public:
  // Shows the photos of album (an index into disc, which must outlive the window).
  TSlideShowForm(QWidget* owner, const TAlbumIndex& disc, int album, const std::string& rootDir);

  // Starts the show with the first photo, or stops it.
  void btnStartShowClick();
  // Shows the next photo; the timer's handler.
  void FTimerTimer();
  void btnCloseClick();
  void SetFullScreen(bool on);

  bool Running() const { return FRunning; }
  // Zero-based position in the show of the photo shown next.
  int NextIndex() const { return FIndex; }
  // The disc-wide number of the photo at a position of the show.
  int PhotoAt(int position) const;
  int ShowCount() const { return FCount; }

  QLabel* lblCaption;
  QLabel* lblImageCount;
  // Why the current photo's picture cannot be shown; hidden while it can.
  QLabel* lblError;
  QPlainTextEdit* edCommentary;
  TImageView* FImgView;
  QSpinBox* udInterval;
  QCheckBox* cxAllAlbums;
  QCheckBox* cxShuffle;
  QPushButton* btnStartShow;
  QPushButton* btnClose;
  QAction* FullScreenAction;
  QTimer* FTimer;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void CreateLayout();
  // The photos of this run: the album's or the disc's, shuffled when asked.
  void PlanShow();
  // Shows imageFile and starts decoding nextFile.
  void ShowSlide(const std::string& imageFile, const std::string& nextFile);
  // Decodes imageFile at the scale the view shows it at.
  TPrefetch::TLoad SlideLoad(const std::string& imageFile) const;

  const TAlbumIndex& FDisc;
  int FAlbum;
  std::string FRootDir;
  int FIndex = 0;
  bool FRunning = false;
  // The run: FCount photos from FFirst on, or in the order of FOrder when shuffled.
  int FFirst = 0;
  int FCount = 0;
  std::vector<std::uint32_t> FOrder;
  // Hidden while full screen, so that the picture has the whole screen.
  QWidget* FNotesPanel;
  QWidget* FControlPanel;
  // The next slide, decoded while this one shows.
  TPrefetch FPrefetch;
};

} // namespace pv::viewer
