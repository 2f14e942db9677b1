// The photo editor: edits of the image in the view, the crop frame, panning, dragging the
// image onto the tree and saving a changed image.
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpinBox>

#include "imaging/edits.h"
#include "imaging/jpegfile.h"
#include "imaging/thumbfile.h"
#include "imaging/tonetable.h"
#include "organizer/albumtree.h"
#include "widgets/busycursor.h"
#include "organizer/mainform.h"
#include "organizer/tonedialog.h"
#include "platform/files.h"
#include "settings/prefs.h"
#include "widgets/imageview.h"

namespace pv {

// Every committed edit has written the view's bitmap from FWorkImage; it becomes the new
// committed state.
void TMainForm::CommitEdit(std::optional<TOrientation> turn)
{
  FImgView->BitmapChanged();
  FWorkImage = FImgView->Bitmap();
  FImageChanged = true;
  if (turn) FImageOrigin.Turned(*turn);
  else FImageOrigin.PixelsEdited();
  UpdateActions();
}

void TMainForm::FlipHorizontal()
{
  TBusyCursor busy;
  if (!LoadWholeImage()) return;
  pv::FlipHorizontal(FWorkImage, FImgView->Bitmap());
  CommitEdit(orFlipHorizontal);
}

void TMainForm::FlipVertical()
{
  TBusyCursor busy;
  if (!LoadWholeImage()) return;
  pv::FlipVertical(FWorkImage, FImgView->Bitmap());
  CommitEdit(orFlipVertical);
}

void TMainForm::RotateImage(int tag)
{
  TBusyCursor busy;
  if ((tag != 0 && tag != 1) || !LoadWholeImage()) return;
  RotateQuarter(FWorkImage, FImgView->Bitmap(), tag == 0 ? qtLeft : qtRight);
  CommitEdit(tag == 0 ? orRotate270 : orRotate90);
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
  if (FImgView->Bitmap().Empty()) return;
  FWorkImage = FImgView->Bitmap();
  FImageChanged = true;
  FImageOrigin.PixelsEdited();
  {
    const QSignalBlocker quiet(udRotate);  // the committed image needs no new preview
    udRotate->setValue(0);
  }
  UpdateActions();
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
  ApplyToneTable(table, FWorkImage, FImgView->Bitmap());
  CommitEdit();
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
  Crop(FWorkImage, bounds, FImgView->Bitmap());
  CommitEdit();
  tbCrop->setChecked(false);  // hides the frame and restores the cursor
}

void TMainForm::UpdatePhotoSizes(const std::string& imageFile, uint32_t imageSize, uint32_t thumbSize)
{
  // Every photo sharing the file shares its sizes; the album files carry them too.
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) {
    TTreeNode* album = FAlbumTree->AlbumAt(i);
    for (int j = 0; j < album->childCount(); ++j) {
      TPhoto& photo = *album->Child(j)->Photo();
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
  // Further edits start from the file as it now is.
  FImageOrigin = ReadPhotoSource(target);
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
    } catch (const std::exception& error) {
      ShowError(error);  // the image stays changed, so the user can try again
      return;
    }
    FImgView->SetBitmap(TBitmap32());
    FImageChanged = false;
  }
  UpdateActions();
  if (reselect) FAlbumTreeClick();
}

// --- Mouse on the view ----------------------------------------------------------------------

bool TMainForm::FImgViewMouseDown(QMouseEvent* event)
{
  if (FImgView->Bitmap().Empty()) return true;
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
