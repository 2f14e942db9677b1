#pragma once
// TSlideShowForm: one album's photos, one after another and endlessly, at a fixed interval.
#include <string>

#include <QDialog>

#include "viewer/albumindex.h"
#include "viewer/prefetch.h"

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

  bool Running() const { return FRunning; }
  // Zero-based index of the photo shown next.
  int NextIndex() const { return FIndex; }

  QLabel* lblCaption;
  QLabel* lblImageCount;
  // Why the current photo's picture cannot be shown; hidden while it can.
  QLabel* lblError;
  QPlainTextEdit* edCommentary;
  TImageView* FImgView;
  QSpinBox* udInterval;
  QPushButton* btnStartShow;
  QPushButton* btnClose;
  QTimer* FTimer;

private:
  void CreateLayout();
  // Shows imageFile and starts decoding nextFile.
  void ShowSlide(const std::string& imageFile, const std::string& nextFile);
  // Decodes imageFile at the scale the view shows it at.
  TPrefetch::TLoad SlideLoad(const std::string& imageFile) const;

  const TAlbumIndex& FDisc;
  int FAlbum;
  std::string FRootDir;
  int FIndex = 0;
  bool FRunning = false;
  // The next slide, decoded while this one shows.
  TPrefetch FPrefetch;
};

} // namespace pv::viewer
