#pragma once
// "Photo Properties": edits a photo's caption and notes in place, and shows when and with which
// camera it was taken, where its EXIF says so.
#include "dialogs/smalldialog.h"
#include "imaging/bitmap32.h"
#include "imaging/exif.h"
#include "model/photo.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pv {

class TPictureBox;

// Captions are typed up to this length; a longer one already stored is kept whole.
inline constexpr int MaxCaptionLength = 40;

class TPhotoForm : public TSmallDialog {
  Q_OBJECT
public:
  // picture may be null; the photo changes only when the user accepts.
  TPhotoForm(QWidget* owner, TPhoto& photo, const TBitmap32* picture, const TExifInfo& exif = {});

private:
  TPhoto& FPhoto;
  const TBitmap32* FImageBitmap;

public:
  TPictureBox* const FImage;
  QLabel* const Label1;
  QLineEdit* const edCaption;
  QLabel* const Label2;
  QPlainTextEdit* const memPhoto;
  QLabel* const lblDateTaken;  // read-only; hidden with its caption when the EXIF lacks it
  QLabel* const lblCamera;
  QPushButton* const btnOk;
  QPushButton* const btnCancel;

private:
  void FormCreate();
  void btnOkClick();
};

} // namespace pv
