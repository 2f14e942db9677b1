// The photo editor: edits of the image in the view, the crop frame, panning, dragging the
// image onto the tree and saving a changed image.
#include <future>
#include <utility>

#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QUndoCommand>

#include "imaging/editstep.h"
#include "imaging/edits.h"
#include "imaging/jpegfile.h"
#include "imaging/thumbfile.h"
#include "imaging/tonetable.h"
#include "organizer/albumtree.h"
#include "organizer/gridmodel.h"
#include "widgets/busycursor.h"
#include "organizer/mainform.h"
#include "organizer/sizetext.h"
#include "organizer/tonedialog.h"
#include "platform/files.h"
#include "settings/prefs.h"
#include "widgets/hint.h"
#include "widgets/imageview.h"
#include "widgets/programicons.h"

namespace pv {

namespace {

// What a step does to the file the picture came from: a turn it may follow without decoding,
// or pixels of its own.
void FollowStep(TPhotoSource& origin, const TEditStep& step)
{
  if (const std::optional<TOrientation> turn = StepTurn(step)) origin.Turned(*turn);
  else origin.PixelsEdited();
}

} // namespace

// One committed edit on the editor's history. Its first redo takes the result the edit handler
// has already shown; later ones do the step again.
class TEditCommand : public QUndoCommand {
public:
  TEditCommand(TMainForm& form, const TEditStep& step, const QString& name)
      : QUndoCommand(name), FForm(form), FStep(step)
  {
  }
  void redo() override
  {
    if (std::exchange(FShown, false)) FForm.TakeEditResult(FStep);
    else FForm.RedoEditStep(FStep);
  }
  void undo() override { FForm.UndoEditStep(FStep); }
  const TEditStep& Step() const { return FStep; }

private:
  TMainForm& FForm;
  const TEditStep FStep;
  bool FShown = true;
};

void TMainForm::CreateEditHistory()
{
  CreateHistories();
  A_Undo = FHistories.createUndoAction(this, "&Undo");
  A_Redo = FHistories.createRedoAction(this, "&Redo");
  A_Undo->setShortcut(QKeySequence::Undo);
  A_Redo->setShortcut(QKeySequence::Redo);
  A_Undo->setIcon(ProgramIcon("undo"));
  A_Redo->setIcon(ProgramIcon("redo"));
  SetHint(A_Undo, "Undo|Take back the last change of the picture or of the albums");
  SetHint(A_Redo, "Redo|Make the undone change again");
  connect(&FEdits, &QUndoStack::indexChanged, this, [this] {
    FImageChanged = !FEdits.isClean();
    UpdateActions();
  });
  QMenu* edit = new QMenu("&Edit", this);
  edit->addActions({A_Undo, A_Redo});
  menuBar()->insertMenu(ScannerMenu->menuAction(), edit);
  ModifyBar->insertActions(ModifyBar->actions().value(0), {A_Undo, A_Redo});
  ModifyBar->insertSeparator(ModifyBar->actions().value(2));
}

void TMainForm::CommitEdit(const TEditStep& step, const QString& name)
{
  if (FEdits.count() == 0) {
    DropFold();
    FLoadedImage = FWorkImage;
    FLoadedOrigin = FImageOrigin;
  } else if (FEdits.index() == EditHistoryLimit) {
    // The oldest step leaves the history as the new one comes: the start picture takes it on
    // a thread of its own, so a full history makes an edit no slower.
    FUnfolded.push_back(EditStepAt(0));
    FoldAside();
  }
  FHistories.setActiveStack(&FEdits);
  FEdits.push(new TEditCommand(*this, step, name));
}

void TMainForm::FoldAside()
{
  if (FFolding.valid()) {
    // One fold at a time; the steps that come meanwhile follow once it is done.
    if (FFolding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    FFolding.get();
  }
  if (FUnfolded.empty()) return;
  FFolding = std::async(std::launch::async, [this, steps = std::exchange(FUnfolded, {})] {
    for (const TEditStep& step : steps) {
      if (FFoldDropped) return;
      // Into a picture of its own: done in place, the step would copy the picture first.
      TBitmap32 folded;
      ApplyEditStep(step, FLoadedImage, folded);
      FLoadedImage = std::move(folded);
      FollowStep(FLoadedOrigin, step);
    }
    QMetaObject::invokeMethod(this, &TMainForm::FoldAside, Qt::QueuedConnection);
  });
}

void TMainForm::TakeEditResult(const TEditStep& step)
{
  FImgView->BitmapChanged();
  FWorkImage = FImgView->Bitmap();
  FollowStep(FImageOrigin, step);
}

void TMainForm::RedoEditStep(const TEditStep& step)
{
  TBusyCursor busy;
  ApplyEditStep(step, FWorkImage, FImgView->Bitmap());
  TakeEditResult(step);
}

void TMainForm::UndoEditStep(const TEditStep& step)
{
  TBusyCursor busy;
  TBitmap32& shown = FImgView->Bitmap();
  if (const std::optional<TEditStep> inverse = ExactInverse(step)) {
    ApplyEditStep(*inverse, FWorkImage, shown);
    FImageOrigin.Turned(*StepTurn(*inverse));
  } else {
    // A step that lost pixels: every step before it is done again from the start picture,
    // passing the picture back and forth between the two bitmaps there are anyway.
    const int before = FEdits.index() - 1;
    FinishFold();
    FWorkImage = FLoadedImage;
    FImageOrigin = FLoadedOrigin;
    for (int i = 0; i < before; ++i) {
      ApplyEditStep(EditStepAt(i), FWorkImage, shown);
      std::swap(FWorkImage, shown);
      FollowStep(FImageOrigin, EditStepAt(i));
    }
    std::swap(FWorkImage, shown);
  }
  FImgView->BitmapChanged();
  FWorkImage = shown;
}

const TEditStep& TMainForm::EditStepAt(int index) const
{
  return static_cast<const TEditCommand*>(FEdits.command(index))->Step();
}

void TMainForm::FinishFold()
{
  if (FFolding.valid()) FFolding.get();
  for (const TEditStep& step : std::exchange(FUnfolded, {})) {
    ApplyEditStep(step, FLoadedImage, FLoadedImage);
    FollowStep(FLoadedOrigin, step);
  }
}

void TMainForm::DropFold()
{
  FFoldDropped = true;
  if (FFolding.valid()) FFolding.get();
  FFoldDropped = false;
  FUnfolded.clear();
}

void TMainForm::ForgetEdits()
{
  DropFold();
  FEdits.clear();
  // Without a picture there is nothing to undo but the albums.
  FHistories.setActiveStack(&FAlbumEdits);
  FLoadedImage.Delete();
  FLoadedOrigin = {};
}

void TMainForm::A_DiscardExecute()
{
  if (FImageChanged && AskDialog("Discard Image", "The image has changes that are not saved. Discard it anyway?",
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  tbDiscardClick();
}

void TMainForm::FlipHorizontal()
{
  TBusyCursor busy;
  if (!LoadWholeImage()) return;
  pv::FlipHorizontal(FWorkImage, FImgView->Bitmap());
  CommitEdit({ekFlipHorizontal}, "Flip Horizontal");
}

void TMainForm::FlipVertical()
{
  TBusyCursor busy;
  if (!LoadWholeImage()) return;
  pv::FlipVertical(FWorkImage, FImgView->Bitmap());
  CommitEdit({ekFlipVertical}, "Flip Vertical");
}

void TMainForm::RotateImage(int tag)
{
  TBusyCursor busy;
  if ((tag != 0 && tag != 1) || !LoadWholeImage()) return;
  RotateQuarter(FWorkImage, FImgView->Bitmap(), tag == 0 ? qtLeft : qtRight);
  CommitEdit({tag == 0 ? ekRotateLeft : ekRotateRight}, tag == 0 ? "Rotate Left" : "Rotate Right");
}

void TMainForm::PreviewRotation(double angle)
{
  // Always measured from the committed image, never added to an earlier preview.
  TBusyCursor busy;
  if (!LoadWholeImage()) return;
  RotateFine(FWorkImage, FImgView->Bitmap(), angle);
  FImgView->BitmapChanged();
}

void TMainForm::ApplyFineRotation()
{
  if (FImgView->Bitmap().Empty() || !LoadWholeImage()) return;
  TBusyCursor busy;
  TEditStep step{ekRotateFine};
  step.Angle = -udRotate->value() / 100.0;
  // Made again rather than taken from the screen: an edit since the preview has dropped it.
  RotateFine(FWorkImage, FImgView->Bitmap(), step.Angle);
  {
    const QSignalBlocker quiet(udRotate);  // the committed image needs no new preview
    udRotate->setValue(0);
  }
  CommitEdit(step, "Fine Rotation");
}

void TMainForm::ChangeBrightness()
{
  if (!LoadWholeImage()) return;
  TToneTable table;
  {
    TImgModifyForm form(this, FImgView->Bitmap());
    if (form.exec() != QDialog::Accepted) return;
    table = form.ToneTable();
  }
  // The committed image, not a fine-rotation preview that may be on screen.
  TBusyCursor busy;
  TEditStep step{ekTone};
  step.Table = table;
  ApplyToneTable(table, FWorkImage, FImgView->Bitmap());
  CommitEdit(step, "Brightness/Gamma");
}

void TMainForm::tbCropClick(bool down)
{
  // The frame is in the whole picture's pixels.
  if (down && !LoadWholeImage()) {
    const QSignalBlocker quiet(tbCrop);
    tbCrop->setChecked(false);
    return;
  }
  if (down) {
    const TFloatRect frame = FImgView->CropFrame();
    FImgView->SetCropFrame({frame.Left, frame.Top, frame.Left + 1, frame.Top + 1});
  } else {
    FImgView->SetCropVisible(false);
    FCropDragging = false;
  }
  RestoreViewCursor();
  UpdateActions();
}

void TMainForm::RestoreViewCursor()
{
  if (tbCrop->isChecked()) FImgView->viewport()->setCursor(Qt::CrossCursor);
  else FImgView->viewport()->unsetCursor();
}

void TMainForm::ApplyCropping()
{
  const TRect bounds = CropBounds(FImgView->CropFrame(), FWorkImage.Width(), FWorkImage.Height());
  if (bounds.Empty()) return;
  TBusyCursor busy;
  TEditStep step{ekCrop};
  step.Bounds = bounds;
  Crop(FWorkImage, bounds, FImgView->Bitmap());
  CommitEdit(step, "Crop");
  tbCrop->setChecked(false);  // hides the frame and restores the cursor
}

void TMainForm::UpdatePhotoSizes(const std::string& imageFile, uint32_t imageSize, uint32_t thumbSize)
{
  FGridModel->ForgetThumbnail(imageFile);
  // Every photo sharing the file shares its sizes; the album files carry them too.
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) {
    TTreeNode* album = FAlbumTree->AlbumAt(i);
    for (int j = 0; j < album->PhotoCount(); ++j) {
      TPhoto& photo = *album->PhotoAt(j);
      if (photo.ImageFile != imageFile) continue;
      photo.ImageSize = imageSize;
      photo.ThumbSize = thumbSize;
      AlbumsEdited();
    }
  }
}

void TMainForm::SaveWorkImage(const std::string& target)
{
  SavePhoto(FWorkImage, target, TPrefs().Quality, FImageOrigin);
  // Further edits start from the file as it now is. The history's other pictures no longer
  // match the file, so they are written from their pixels, never turned from it.
  FImageOrigin = ReadPhotoSource(target);
  FinishFold();
  FLoadedOrigin = FImageOrigin;
  FLoadedOrigin.PixelsEdited();
}

void TMainForm::SaveChangedImage(bool reselect)
{
  if (FImageSource != isAlbum) {
    // Not a photo yet: it becomes one of the album the user picks.
    if (ChooseAlbumAndAdd()) {
      FImageChanged = false;
      if (reselect) FAlbumTreeClick();
    }
    return;
  }
  {
    TBusyCursor busy;
    try {
      // The new file replaces the old one whole, or not at all.
      SaveWorkImage(JoinStoredName(FImageDir, FImageFile));
      const TThumbSizes sizes = MakeThumbnailFile(FWorkImage, FImageFile, FImageDir, FThumbDir);
      UpdatePhotoSizes(FImageFile, static_cast<uint32_t>(sizes.ImageSize), static_cast<uint32_t>(sizes.ThumbSize));
      FStatusPanels[1]->setText(QString::fromStdString(SizeText(static_cast<uint32_t>(sizes.ImageSize + sizes.ThumbSize))));
    } catch (const std::exception& error) {
      ShowError(error);  // the image stays changed, so the user can try again
      return;
    }
    // The saved picture stays in the editor with its history: an undo changes what the editor
    // shows, never the file.
    FEdits.setClean();
    FImageChanged = false;
  }
  UpdateActions();
  if (!reselect) return;
  try {
    ShowThumbnail(FImageFile);
  } catch (const std::exception&) {
    ClearThumbnail();  // the photo is saved; only its small picture cannot be shown
  }
}

// --- Mouse on the view ----------------------------------------------------------------------

bool TMainForm::FImgViewMouseDown(QMouseEvent* event)
{
  if (FImgView->Bitmap().Empty()) return true;
  if (FEdits.count() > 0) FHistories.setActiveStack(&FEdits);
  if (tbCrop->isChecked()) {
    const QPoint p = FImgView->BitmapPoint(event->position());
    FImgView->SetCropVisible(true);
    const TFloatRect frame = FImgView->CropFrame();
    // Inside the frame (or one pixel left of or above it) its own handles take the press.
    if (frame.Left - 1 <= p.x() && p.x() <= frame.Right && frame.Top - 1 <= p.y() && p.y() <= frame.Bottom)
      return false;
    FImgView->SetCropFrame({double(p.x()), double(p.y()), double(p.x()), double(p.y())});
    FCropDragging = true;
    return true;
  }
  if (event->button() != Qt::LeftButton) return true;
  if (event->modifiers() & Qt::ControlModifier) {
    FPanning = true;
    FPanPoint = event->position().toPoint();
    FImgView->viewport()->setCursor(Qt::ClosedHandCursor);
  } else if (FAlbumTree->AlbumCount() > 0) {
    StartImageDrag();
  }
  return true;
}

bool TMainForm::FImgViewMouseMove(QMouseEvent* event)
{
  const QPoint at = event->position().toPoint();
  if (FPanning) {
    FImgView->ScrollBy(FPanPoint.x() - at.x(), FPanPoint.y() - at.y());
    FPanPoint = at;
    return true;
  }
  if ((event->buttons() & Qt::LeftButton) && FCropDragging) {
    const QPoint p = FImgView->BitmapPoint(event->position());
    const TFloatRect frame = FImgView->CropFrame();
    FImgView->SetCropFrame({frame.Left, frame.Top, double(p.x()), double(p.y())});
    return true;
  }
  return false;
}

bool TMainForm::FImgViewMouseUp(QMouseEvent* event)
{
  if (tbCrop->isChecked()) {
    FCropDragging = false;
    return false;  // the frame's own drag ends too
  }
  if (event->button() == Qt::RightButton) {
    if (!FWorkImage.Empty() && FImageSource != isAlbum && FAlbumTree->AlbumCount() > 0)
      ChooseAlbumAndAdd(FImgView->viewport()->mapToGlobal(event->position().toPoint()));
  } else if (event->button() == Qt::LeftButton && FPanning) {
    FPanning = false;
    RestoreViewCursor();
  }
  return true;
}

void TMainForm::StartImageDrag()
{
  auto* drag = new QDrag(FImgView);
  auto* mime = new QMimeData;
  mime->setData(ImageMimeType, QByteArray());
  drag->setMimeData(mime);
  drag->exec(Qt::CopyAction);
}

// --- The editor's image over the tree -------------------------------------------------------

bool TMainForm::FAlbumTreeImageOver(TTreeNode* node) const
{
  if (FImageSource != isAlbum) return FAlbumTree->AlbumCount() > 0;
  // An album photo may go to another album only.
  TTreeNode* shown = FAlbumTree->Selected();
  if (!node) return false;
  return !shown || node->AlbumNode() != shown->AlbumNode();
}

void TMainForm::FAlbumTreeImageDrop(TTreeNode* target, const QPoint& pos)
{
  TTreeNode* album = target->AlbumNode();
  if (FImageSource != isAlbum) {
    FAlbumTree->Select(album);
    AddImageToAlbum();
    return;
  }
  TTreeNode* shown = FAlbumTree->Selected();
  if (!shown || !shown->IsPhoto()) return;
  FDropNode = album;
  FDragNode = shown;
  FPhotoMenu->popup(FAlbumTree->viewport()->mapToGlobal(pos));
}

} // namespace pv
