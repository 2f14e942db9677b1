#pragma once
// "Remove Album": asks before an album and its photos go. The caller reads cxDeleteFile.
#include "dialogs/smalldialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace pv {

class TDelAlbumForm : public TSmallDialog {
  Q_OBJECT
public:
  TDelAlbumForm(QWidget* owner, const QString& albumTitle);

private:
  QString FAlbumTitle;

public:
  QLabel* const Label1;
  QLabel* const lblAlbum;
  QLabel* const Label3;
  QCheckBox* const cxDeleteFile;
  QPushButton* const btnYes;
  QPushButton* const Button2;

private:
  void FormCreate();
};

} // namespace pv
