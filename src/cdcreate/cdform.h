#pragma once
// "Create a CD": the albums of the Albums folder, the layout the user drags them into, the
// space it needs against the blank disc's capacity, and the write to a disc or an ISO file.
#include <string>

#include <QDialog>
#include <QTimer>

#include "cdcreate/discwriter.h"
#include "cdcreate/qtdispatcher.h"
#include "model/album.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidgetItem;

namespace pv {

class TAlbumListBox;

class TCDForm : public QDialog {
  Q_OBJECT
public:
  // The folders end with a separator; viewerFile is the viewer program put on every disc.
  // burner must outlive the window.
  TCDForm(QWidget* owner, TDiscBurner& burner, const std::string& albumFolder, const std::string& imageFolder,
          const std::string& thumbFolder, const std::string& viewerFile);
  ~TCDForm() override;

  uint32_t Capacity() const { return FCapacity; }
  uint32_t BaseSectors() const { return FBaseSectors; }

  QWidget* FAlbumPanel;
  TAlbumListBox* LBAlbums;
  QPushButton* btnCopyAll;
  QSplitter* FSplitter;
  TAlbumListBox* LBLayout;
  QPushButton* btnRemoveAll;
  QProgressBar* FProgress;
  QLabel* lblUsed;
  QLabel* lblAvailable;
  QLabel* lblMessage;
  QLineEdit* edTitle;
  QCheckBox* cxTestBurn;
  QCheckBox* cxISOFile;
  QCheckBox* cxFolder;  // the disc's files into a new folder instead
  QToolButton* sbHelp;
  QPushButton* btnAbort;
  QPushButton* btnBurn;
  QPushButton* btnClose;
  QTimer FTimer;
  QFileDialog* FSaveDialog;
  QFileDialog* FFolderDialog = nullptr;

  void UpdateSpaceLabels();
  void btnBurnClick();
  void btnAbortClick();
  void btnCopyAllClick();
  void btnRemoveAllClick();
  void LBDragDrop(TAlbumListBox* target, TAlbumListBox* source, int row);

public slots:
  void reject() override;
  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  void CreateControls();
  void FormCreate();
  void FormActivate();
  void FormClose();
  void FillAlbumList();
  void FTimerTimer();
  void BurnerWriteDone(const std::string& text, bool failed);
  // The status line: errors in red, everything else in the window's own colour.
  void SetMessage(const QString& text, bool error = false);
  // The free sectors of a writable disc in the drive; 0 when it holds none (no disc, or a
  // closed one).
  uint32_t WritableDiscSectors();
  // The free sectors of the disc in the drive (drive: its text, "E:") become the capacity.
  void MeasureDisc(const std::string& drive);
  // While the last disc is out of the drive: measures the next disc once it is in.
  void WatchForBlankDisc();
  bool ToImageFile() const;
  // The folder where "Create Folder" puts the disc's files, and the room there in sectors.
  std::string FolderTarget() const;
  int64_t FolderCapacity() const;
  // The one album of the list moved to the end of the other list.
  void MoveAlbum(TAlbumListBox* source, QTreeWidgetItem* item);
  // Busy from the click on "Write CD" until the write has ended or was given up.
  void SetBusy(bool busy);
  void RestoreIdleState();
  enum class TWaitResult { Ready, GaveUp, TimedOut };
  // Asks TEST UNIT READY until the drive is ready, keeping the window responsive; a limit
  // below 0 waits until the user gives up.
  TWaitResult WaitForDisc(int limitMs = -1);
  // The progress bar over the whole capacity; a capacity of 0 would make it a busy animation.
  void ShowCapacityBar();
  // Offers to blank a CD-RW that holds data, and blanks it with progress; false when the
  // user declined or the blank failed (the failure was shown).
  bool OfferToBlank();
  int Ask(const QString& caption, const QString& text, int buttons);

  TDiscBurner& FBurner;
  std::string FAlbumFolder, FImageFolder, FThumbFolder;
  std::string FViewerFile;
  TAlbumList FAlbums;
  uint32_t FBaseSectors = 0;
  uint32_t FCapacity = 0;
  bool FActivated = false;
  bool FBusy = false;
  bool FDiscWrite = false;  // the last write went to the disc, which the drive then ejected
  bool FDiscGone = false;   // and no disc has been measured since
  QTimer FDiscTimer;
  std::string FFolderTarget;  // the folder last chosen for "Create Folder"
  bool FWaiting = false;
  bool FStopWaiting = false;
  TQtDispatcher FDispatcher;
  TDiscWriter FWriter;
};

// Shows the CD window modally over parent for the main window's burner and storage folders
// (each ending with a separator); the viewer comes from "Resources" beside the program.
// Returns the window's result.
int ShowCDWindow(QWidget* parent, TDiscBurner& burner, const std::string& albumDir, const std::string& imageDir,
                 const std::string& thumbDir);

} // namespace pv
