#pragma once
// "Image Already Used": a dropped file has the name of a photo's image. The answer is
// QDialogButtonBox::Yes (duplicate it for another album) or QDialogButtonBox::No; for one file of
// many, also YesToAll or NoToAll, which answer for the rest of them.
#include <string>

#include <QDialogButtonBox>

#include "dialogs/smalldialog.h"
#include "model/photo.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pv {

class TPictureBox;

class TUsedImageForm : public TSmallDialog {
  Q_OBJECT
public:
  // Throws EImageError naming the file when the photo's image cannot be loaded: the question
  // is then not asked.
  TUsedImageForm(QWidget* owner, const std::string& imageDir, const QString& albumTitle,
                 const TPhoto& photo, bool ofMany = false);

  // There is no cancel button: closing the window any other way answers No.
  void reject() override;

private:
  std::string FImageDir;
  const TPhoto& FPhoto;
  QString FAlbumTitle;

public:
  QLabel* const Label3;
  QLabel* const lblAlbum;
  QLabel* const lblFileName;
  TPictureBox* const FImage;
  QLabel* const Label1;
  QLineEdit* const edCaption;
  QLabel* const Label2;
  QPlainTextEdit* const memPhoto;
  QLabel* const Label5;
  QPushButton* const btnYes;
  QPushButton* const btnNo;
  QPushButton* const btnYesToAll;  // null unless asked for one file of many
  QPushButton* const btnNoToAll;

private:
  void FormCreate();
};

} // namespace pv
