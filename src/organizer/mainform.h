#pragma once
// TMainForm: the organizer's one window. The album tree on the left holds the collection, the
// photo editor on the right shows an image, tool bars on top, a status bar at the bottom.
#include <array>
#include <atomic>
#include <future>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>

#include "imaging/bitmap32.h"
#include "imaging/editstep.h"
#include "imaging/jpegfile.h"
#include "imaging/photofile.h"
#include "model/album.h"
#include "organizer/scanner.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMouseEvent;
class QSplitter;
class QShortcut;
class QSpinBox;
class QStackedWidget;
class QToolBar;

namespace pv {

class TAlbumCommand;
class TDiscBurner;
class TEditCommand;

class TAlbum;
class TAlbumTree;
class TPhoto;
class TPhotoGrid;
class TPhotoGridModel;
class TFileDropTarget;
class TImageView;
class TPictureBox;
class TScanSourceList;
class TTreeNode;

// Where the editor's image came from.
enum TImageSource : uint8_t { isNone = 0, isFile = 1, isAlbum = 2, isDuplicate = 3 };

// Steps of the editor's history; older ones go into the picture the history starts from.
inline constexpr int EditHistoryLimit = 30;
// Steps of the album history; a step keeps a few nodes, never pictures.
inline constexpr int AlbumHistoryLimit = 200;

// Answers of the "Image Already Used" question.
inline constexpr int idDupYes = 6;
inline constexpr int idDupNo = 7;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
  // With a scanner of the caller's choice instead of SANE.
  explicit TMainForm(std::unique_ptr<TScanner> scanner, QWidget* parent = nullptr);
  ~TMainForm() override;

  void LoadAlbumTree();
  // Writes every album of the tree to its file; false (after telling the user which albums
  // failed) when a file could not be written.
  bool SaveAlbums();
  std::string NewAlbumName() const;
  // Full path of the next free generated image name; advances the day's counter.
  std::string NewImageName();
  QMessageBox::StandardButton AskDialog(const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons);
  void CheckStorageFolders();

  TTreeNode* FindPhotoByFile(const std::string& path) const;
  int CheckDupImage(const std::string& path, TTreeNode*& node);
  QStringList AlbumTitles() const;
  uint32_t AlbumBytes() const;

  void FAlbumTreeClick();
  void A_NewAlbumExecute();
  void TreeEditClick();
  void ShowFullImage();
  void TreeDeleteClick();
  void PhotoMoveClick(bool move);
  // The grid's commands on its selected photos.
  void GridRemoveClick();
  // Moves or copies them to the end of an album chosen in the album chooser.
  void GridToAlbumClick(bool move);
  void tbDiscardClick();
  // "Discard Image": asks first when the image has edits not saved.
  void A_DiscardExecute();

  // Photo intake.
  void tbNewImageClick();
  bool LoadImage(const std::string& path, bool show);
  // What the desktop asked for at start: a photo to open, or "--create-cd". It is done when
  // the window is first activated, as the actions wait for that.
  void SetStartRequest(const QString& request) { FStartRequest = request; }
  // Many photos at once: every photo among paths (files and folders, subfolders too when asked)
  // becomes a photo of album, in the order they were taken; true when any was added.
  bool AddPhotoFiles(const QStringList& paths, TTreeNode* album, bool subfolders);
  // "Add Folder...": a folder chosen in a dialog, then AddPhotoFiles.
  void A_AddFolderExecute();
  // The album where photos from outside the tree go: the selected one, else the one chosen
  // in the album chooser; null when there is none or the user cancelled.
  TTreeNode* AlbumForNewPhotos();
  // Appends new photos to album: the one place a batch changes the tree. The photos of one
  // batch, however many times they come, are one step of the album history.
  void AppendPhotos(TTreeNode* album, std::vector<std::unique_ptr<TPhoto>> photos, int batch);
  bool FImgViewDropEnter(const QStringList& files);
  void FImgViewDropDrop(const QStringList& files);
  bool FTreeDropEnter(const QStringList& files);
  bool FTreeDropDragOver(const QStringList& files, const QPoint& viewportPos);
  void FTreeDropDrop(const QStringList& files, const QPoint& viewportPos);
  void ScanItemClick();
  // The Scanner menu opens: the source list is looked for the first time it is needed.
  void ScanMenuPopup();
  void BuildScanSourceMenu();
  void ScanSourceClick(QAction* item);
  // The album chooser at a screen position (centred over the image view without one), then
  // AddImageToAlbum; true when the image became a photo.
  bool ChooseAlbumAndAdd(std::optional<QPoint> screenPos = std::nullopt);
  // The editor's image as a new photo of the selected album; true when it was added.
  bool AddImageToAlbum();

  // Image edits.
  void FlipHorizontal();
  void FlipVertical();
  void RotateImage(int tag);
  void PreviewRotation(double angle);
  void ApplyFineRotation();
  void ChangeBrightness();
  void tbCropClick(bool down);
  void ApplyCropping();
  void SaveChangedImage(bool reselect);
  // The edits of the image in the editor, undone and redone by A_Undo and A_Redo.
  const QUndoStack& EditHistory() const { return FEdits; }

  // Album operations: the one road by which the user changes the albums, from the tree and
  // from anywhere else. Each is one step of the album history, which A_Undo and A_Redo take
  // back and make again while the albums are what the user works on. before names the node
  // the photos or album go in front of (null: at the end).
  void NewAlbum(std::unique_ptr<TAlbum> album);
  void RenameAlbum(TTreeNode* album, const std::string& title);
  // The caption and notes of changed.
  void ChangePhoto(TTreeNode* photo, const TPhoto& changed);
  // Photos whose image and thumbnail files were just made for them; their nodes in order.
  std::vector<TTreeNode*> AddPhotos(TTreeNode* album, TTreeNode* before, std::vector<std::unique_ptr<TPhoto>> photos);
  // The thumbnails (and the images when eraseImages) are erased once no step of the history
  // and no album file can bring the photos back: at close or when the base folder changes.
  void RemovePhotos(const std::vector<TTreeNode*>& photos, bool eraseImages);
  // Moves photos, of one album or several, to album in their order; reorders within one too.
  void MovePhotos(const std::vector<TTreeNode*>& photos, TTreeNode* album, TTreeNode* before);
  // Copies with image and thumbnail files of their own, under new names; their nodes in order.
  std::vector<TTreeNode*> CopyPhotos(const std::vector<TTreeNode*>& photos, TTreeNode* album, TTreeNode* before);
  void MoveAlbum(TTreeNode* album, TTreeNode* before);
  const QUndoStack& AlbumHistory() const { return FAlbumEdits; }
  // The history Undo and Redo act on now.
  const QUndoStack* ActiveHistory() const { return FHistories.activeStack(); }

  bool AlbumsChanged() const { return FAlbumsChanged; }
  // Where the unsaved albums are kept until they are saved: the recovery journal.
  const std::string& JournalFile() const { return FJournalFile; }
  // Copies of the tree's albums, each with its photos. Given unreadFiles, an album whose photos
  // are still in its file is copied without them, and that file is added at its place (an empty
  // name for each other album).
  TAlbumList TreeAlbums(std::vector<std::string>* unreadFiles = nullptr) const;
  bool Activated() const { return FActivated; }
  const std::string& AlbumDir() const { return FAlbumDir; }
  const std::string& ImageDir() const { return FImageDir; }
  const std::string& ThumbDir() const { return FThumbDir; }
  TImageSource ImageSource() const { return FImageSource; }
  const std::string& ImageFile() const { return FImageFile; }
  bool ImageChanged() const { return FImageChanged; }
  const TBitmap32& WorkImage() const { return FWorkImage; }
  const std::string& ScanSourceName() const { return FScanSourceName; }

  // Tool bars in the top band.
  QToolBar* FileBar;
  QToolBar* PositionBar;
  QToolBar* ModifyBar;
  QSpinBox* udRotate;

  // Album panel, splitter, editor and status bar.
  QWidget* AlbumPanel;
  TAlbumTree* FAlbumTree;
  TPictureBox* FThumbView;
  QSplitter* Splitter1;
  // The right-hand pane: the editor while it holds an image, else the grid of the album
  // selected in the tree.
  QStackedWidget* FRightPane;
  TImageView* FImgView = nullptr;
  TPhotoGridModel* FGridModel;
  TPhotoGrid* FPhotoGrid;
  std::array<QLabel*, 4> FStatusPanels;

  // Menus and their own items.
  QMenu* FTreeMenu;
  QMenu* FPhotoMenu;
  QMenu* ScannerMenu;
  QMenu* SelectSource;
  QAction* FileTools;
  QAction* PositionTools;
  QAction* ModifyTools;
  QAction* FilePrefs;
  QAction* TreeEdit;
  QAction* TreeDelete;
  QAction* TreeShowImage;
  QAction* PhotoMove;
  QAction* PhotoCopy;
  QMenu* FGridMenu;
  QAction* GridShow;
  QAction* GridRemove;
  QAction* GridMove;
  QAction* GridCopy;

  // The command vocabulary; enabled states are recomputed in UpdateActions.
  QAction* A_FitWidth;
  QAction* A_FitHeight;
  QAction* A_OriginalSize;
  QAction* A_FitWindow;
  QAction* A_FlipH;
  QAction* A_FlipV;
  QAction* A_RotateL;
  QAction* A_RotateR;
  QAction* A_Brightness;
  QAction* A_ApplyRotation;
  QAction* A_Discard;
  QAction* A_ApplyCrop;
  QAction* A_NewAlbum;
  QAction* A_CreateCD;
  QAction* A_SaveAlbums;
  QAction* A_Scan;
  QAction* A_NewImage;
  QAction* A_AddFolder;
  QAction* A_Exit;
  QAction* A_ZoomIn;
  QAction* A_ZoomOut;
  QAction* A_FullScreen;
  QAction* A_SaveImage;
  QAction* tbCrop;
  QAction* A_Undo;
  QAction* A_Redo;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  friend class TEditCommand;
  friend class TAlbumCommand;

  void CreateActions();
  // Scales the view by factor, leaving the fit modes.
  void Zoom(float factor);
  void CreateEditHistory();
  void CreateHistories();
  // batch, when not 0, joins the step to the one before it of the same batch.
  std::vector<TTreeNode*> InsertPhotos(TTreeNode* album, TTreeNode* before,
                                       std::vector<std::unique_ptr<TPhoto>> photos, const QString& name,
                                       int batch = 0);
  // A step is pushed unless it changes nothing.
  void PushAlbumStep(TAlbumCommand* step);
  // An undone or redone step selects the node it changed.
  void ShowAlbumStep(TTreeNode* node);
  // Before the tree's nodes go: the steps point at them.
  void ForgetAlbumEdits();
  // Empties the tree, and the album history with it.
  void ClearTree();
  // The album history moved: the albums are unsaved unless it is back where they were saved.
  void AlbumHistoryMoved();
  // A photo's thumbnail (and image) that no album may need any more, to erase later.
  void ReleaseFiles(const std::string& imageFile, bool image);
  // Erases the released files that no album file and no recovery journal refers to.
  void EraseReleasedFiles();
  void CreateMenus();
  void CreateToolBars();
  void SetNarrowestWidth();
  void CreateLayout();
  void FormCreate();
  void FormActivate();
  bool FormClose();
  void UpdateActions();
  // The editor shows an image no album photo holds as it is: changed, scanned or from a file.
  bool ImageUnsaved() const;
  // An album photo shown to fit is decoded at a reduced scale and FWorkImage stays empty
  // until the original size or an edit needs the whole picture.
  bool ShownReduced() const;
  TImageSize ViewFitBox() const;
  // Decodes the whole picture of a reduced photo into FWorkImage and the view; false when
  // there is no image or it cannot be read (the error is shown).
  bool LoadWholeImage();
  // Asks, as a click on another photo does, whether to save the shown image's changes first.
  void AskSaveChangedImage();
  void ApplyStoredSettings();
  void StoreSettings() const;
  void UseStorageFolders(const std::string& base);
  void ToolbarCheck(int tag);
  void HelpAboutClick();
  void CreateCD();
  void FilePrefsClick();
  void ScanSourcesFound();
  // The source names for the preferences; none while the list is still being looked for.
  std::optional<std::vector<std::string>> ScanSourceNames();
  void ShowThumbnail(const std::string& imageFile);
  void ClearThumbnail();
  void ClearPictures();
  void FAlbumTreeMouseUp(const QPoint& pos);
  void FTreeMenuPopup();
  void FAlbumTreeEdited(TTreeNode* node);
  void FAlbumTreeDragDrop(TTreeNode* target, const QPoint& pos);
  void ForgetDragNodes();
  void CreateGrid();
  // Shows the grid or the editor in the right-hand pane (see FRightPane).
  void UpdateRightPane();
  void FGridPhotosDrop(TTreeNode* target, const QPoint& pos);
  void GridReorder(TTreeNode* before);
  void GridOpen(TTreeNode* photo);
  // Fills the tree with albums whose photos are in their lists, or when unread still in their
  // files in the album folder.
  void ShowAlbums(TAlbumList albums, bool unread = false);

  // Unsaved album changes: every change of the tree's albums calls AlbumsEdited, which marks the
  // title and has the journal written within a second; AlbumsSettled ends that once the albums
  // are saved or given up, removing the journal unless keepJournal.
  void AlbumsEdited();
  void AlbumsSettled(bool keepJournal = false);
  // Starts writing the journal on a thread; a failure is told once it has ended.
  void WriteJournal();
  void WaitForJournal();
  void JournalWritten(bool written);
  // A journal left by a crash is offered for restoring; a damaged or foreign one is set aside.
  void OfferRecovery();
  void ShowError(const std::exception& error);
  void BringToFront();
  // The album the chooser offers first: the one selected in the tree, else the last one a
  // photo went to.
  int ChooserIndex() const;
  // NewImageName, passing over the names a batch has planned already.
  std::string NewImageNameBesides(const std::set<std::string>& planned);
  // The selected node's thumbnail and sizes in the status bar; the editor is left alone.
  // False when the thumbnail could not be shown (the error is shown when report is set).
  bool ShowSelection(bool report = true);
  int CheckDroppedFile(const std::string& path);
  bool LoadDuplicate(const std::string& file, bool show);
  bool LoadConverted(const std::string& file, bool show);
  std::string StoreImageFile();
  // An edit handler has written step's result from FWorkImage into the view: the step joins
  // the history, named for the Undo and Redo items.
  void CommitEdit(const TEditStep& step, const QString& name);
  // The view's bitmap holds the result of step done to FWorkImage: it becomes the image.
  void TakeEditResult(const TEditStep& step);
  void RedoEditStep(const TEditStep& step);
  void UndoEditStep(const TEditStep& step);
  const TEditStep& EditStepAt(int index) const;
  // A new image, or none: the history of the last one is gone.
  void ForgetEdits();
  // Folds the steps that left the history into the start picture, on a thread of its own.
  void FoldAside();
  // Waits until every step that left the history is in the start picture.
  void FinishFold();
  // Stops folding, for a start picture about to be replaced.
  void DropFold();
  // Writes the editor's image to target, keeping what its file carried.
  void SaveWorkImage(const std::string& target);
  void UpdatePhotoSizes(const std::string& imageFile, uint32_t imageSize, uint32_t thumbSize);
  bool FAlbumTreeImageOver(TTreeNode* node) const;
  void FAlbumTreeImageDrop(TTreeNode* target, const QPoint& pos);
  bool FImgViewMouseDown(QMouseEvent* event);
  bool FImgViewMouseMove(QMouseEvent* event);
  bool FImgViewMouseUp(QMouseEvent* event);
  void StartImageDrag();
  void RestoreViewCursor();

  std::unique_ptr<TScanner> FScanner;
  // Ends its search before the scanner goes.
  std::unique_ptr<TScanSourceList> FScanSourceList;
  bool FScanPending = false;
  TFileDropTarget* FTreeDrop = nullptr;
  TFileDropTarget* FImgViewDrop = nullptr;
  // Esc leaves the crop mode; it is armed only then, so Esc elsewhere keeps its meaning.
  QShortcut* FLeaveCrop = nullptr;
  TBitmap32 FWorkImage;
  bool FActivated = false;
  std::string FScanSourceName;
  QString FStartRequest;
  TImageSource FImageSource = isNone;
  std::string FImageFile;
  // The file an isFile or isDuplicate image was taken from, which names its photo.
  std::string FImageName;
  // The album file of the album a photo was last added to.
  std::string FLastAlbumFile;
  // The file FWorkImage was loaded from: its metadata and the edits since, for saving.
  TPhotoSource FImageOrigin;
  // Undo and Redo act on the active one of the two histories.
  QUndoGroup FHistories;
  // The history and the picture its first step starts from, with that picture's source.
  QUndoStack FEdits;
  TBitmap32 FLoadedImage;
  TPhotoSource FLoadedOrigin;
  // Steps that left the history and are not yet in those two, and the fold that puts them
  // there; it ends before they go.
  std::vector<TEditStep> FUnfolded;
  std::future<void> FFolding;
  std::atomic<bool> FFoldDropped{false};
  std::string FAlbumDir;
  std::string FImageDir;
  std::string FThumbDir;
  bool FImageChanged = false;
  bool FAlbumsChanged = false;
  QUndoStack FAlbumEdits;
  bool FForgettingAlbumEdits = false;
  std::set<std::string> FReleasedFiles;
  int FBatches = 0;
  std::string FJournalFile;
  QTimer FJournalTimer;
  // The journal write in hand: a large collection's journal takes longer than the window may stall.
  std::future<void> FJournalWrite;
  // A failed journal write is told once, not at every change after it.
  bool FJournalFailed = false;
  bool FPanning = false;
  bool FCropDragging = false;
  QPoint FPanPoint;
  TTreeNode* FDragNode = nullptr;
  TTreeNode* FDropNode = nullptr;
  // The grid's photos a drop on the tree carries to the Move/Copy choice instead of FDragNode.
  std::vector<TTreeNode*> FDragPhotos;
  std::unique_ptr<TDiscBurner> FBurner;
};

} // namespace pv
