/*
 * Shows the album titles in a list and mirrors the current row in a label, which is where the
 * caller finds the choice. Selecting a row updates the label, while a double click also accepts
 * the dialog. The constructor connects the signals first and fills the list last, so the initial
 * selection travels the same path as a click.
 */
#include "dialogs/albumlistform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/hint.h"

namespace pv {

// With three titles, a selected index of -1 or 3 falls back to 0.
TAlbumListForm::TAlbumListForm(QWidget* owner, const QStringList& albumTitles,
                               const QString& captionText, int selected)
    : TSmallDialog(owner, QStringLiteral("Add Photo to Album"), QSize(248, 320), bsToolWindow),
      FAlbumTitles(albumTitles),
      FCaptionText(captionText),
      FSelected(selected >= 0 && selected < albumTitles.size() ? selected : 0),
      lbAlbums(new QListWidget(this)),
      lblAlbumName(MakeDataLabel(QStringLiteral("Selected album"))),
      btnOk(MakeButton(QStringLiteral("&Ok"), QStringLiteral("Add photo to selected album"))),
      btnCancel(MakeButton(QStringLiteral("&Cancel"),
                           QStringLiteral("Close without adding photo to album")))
{
  lbAlbums->setFixedSize(233, 241);
  SetHint(lbAlbums, QStringLiteral("Avaliable albums"));
  btnOk->setDefault(true);
  connect(lbAlbums, &QListWidget::currentRowChanged, this, &TAlbumListForm::lbAlbumsClick);
  connect(lbAlbums, &QListWidget::itemDoubleClicked, this, &TAlbumListForm::lbAlbumsDblClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  HelpOnF1();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(7, 7, 7, 7);
  form->addWidget(lbAlbums);
  form->addWidget(lblAlbumName);
  form->addLayout(buttons);

  // Must follow the connections: setCurrentRow would otherwise leave the label without the initial
  // title.
  FormCreate();
}

void TAlbumListForm::FormCreate()
{
  if (FAlbumTitles.isEmpty()) {
    btnOk->setEnabled(false);
  } else {
    lbAlbums->addItems(FAlbumTitles);
    lbAlbums->setCurrentRow(FSelected);  // runs lbAlbumsClick
  }
  if (!FCaptionText.isEmpty()) setWindowTitle(FCaptionText);
}

void TAlbumListForm::lbAlbumsClick()
{
  // The current item is null when no row is current; the label then keeps its text.
  if (const QListWidgetItem* item = lbAlbums->currentItem()) lblAlbumName->setText(item->text());
}

void TAlbumListForm::lbAlbumsDblClick()
{
  // Brings the label up to date before the dialog closes, since the caller reads it afterwards.
  lbAlbumsClick();
  accept();
}

} // namespace pv
