#pragma once
// "Add Photo to Album": the user picks an album by its title.
#include <QStringList>

#include "dialogs/smalldialog.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace pv {

class TAlbumListForm : public TSmallDialog {
  Q_OBJECT
public:
  // With no titles there is nothing to choose and Ok stays disabled. A non-empty
  // captionText replaces the window caption. The title at index selected (the first when it
  // is out of range) is chosen at the start. The caller places the window.
  TAlbumListForm(QWidget* owner, const QStringList& albumTitles, const QString& captionText,
                 int selected = 0);

private:
  QStringList FAlbumTitles;
  QString FCaptionText;
  int FSelected;

public:
  QListWidget* const lbAlbums;
  QLabel* const lblAlbumName;  // the chosen title, read by the caller
  QPushButton* const btnOk;
  QPushButton* const btnCancel;

private:
  void FormCreate();
  void lbAlbumsClick();
  void lbAlbumsDblClick();
};

} // namespace pv
