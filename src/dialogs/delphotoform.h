#pragma once
// "Remove Photo from Album": asks before a photo leaves its album. It deletes nothing itself;
// the caller reads cxDeleteFile and removes the files.
#include <string>

#include "dialogs/smalldialog.h"
#include "model/photo.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pv {

class TPictureBox;

class TDelPhotoForm : public TSmallDialog {
  Q_OBJECT
public:
  // A thumbnail that is missing or cannot be read leaves the picture empty: a damaged photo
  // must still be removable.
  TDelPhotoForm(QWidget* owner, const std::string& imageDir, const std::string& thumbDir,
                const TPhoto& photo);

private:
  const TPhoto& FPhoto;
  std::string FImageDir;
  std::string FThumbDir;

public:
  TPictureBox* const FThumbImage;
  QLabel* const Label1;
  QLabel* const lblCaption;
  QCheckBox* const cxDeleteFile;
  QPlainTextEdit* const memFileName;
  QPushButton* const btnYes;
  QPushButton* const Button2;

private:
  void FormCreate();
};

} // namespace pv
