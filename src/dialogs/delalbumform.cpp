/*
 * Builds a confirmation question around an album title and reports the answer through the dialog
 * result. Nothing is removed here: Remove and Cancel merely accept or reject, and the state of the
 * check box is left for the caller to read once the dialog has been accepted.
 */
#include "dialogs/delalbumform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/hint.h"

namespace pv {

TDelAlbumForm::TDelAlbumForm(QWidget* owner, const QString& albumTitle)
    : TSmallDialog(owner, QStringLiteral("Remove Album"), QSize(313, 175)),
      FAlbumTitle(albumTitle),
      Label1(new QLabel(QStringLiteral("Are you certain you want to remove this album?"), this)),
      lblAlbum(MakeDataLabel(QStringLiteral("Album title"))),
      Label3(new QLabel(
          QStringLiteral("(This will also remove all the photos contained in the album)"), this)),
      cxDeleteFile(new QCheckBox(QStringLiteral("Erase the image files from your disk?"), this)),
      btnYes(MakeButton(QStringLiteral("&Remove"), QStringLiteral("Remove the album"))),
      Button2(MakeButton(QStringLiteral("&Cancel"),
                         QStringLiteral("Close without removing the album")))
{
  MakeRedOnWhite(lblAlbum);
  lblAlbum->setAlignment(Qt::AlignCenter);
  Label3->setWordWrap(true);
  SetHint(cxDeleteFile, QStringLiteral("Delete the photo image files"));
  // Enter confirms the removal as long as no other button has the focus.
  btnYes->setDefault(true);
  connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnYes);
  buttons->addWidget(Button2);
  auto* form = new QVBoxLayout(this);
  form->addWidget(Label1);
  form->addWidget(lblAlbum);
  form->addWidget(Label3);
  // The box starts unchecked, so erasing the image files takes a deliberate tick by the user.
  form->addWidget(cxDeleteFile);
  form->addStretch();
  form->addLayout(buttons);

  FormCreate();
}

void TDelAlbumForm::FormCreate()
{
  // The title was copied on construction, so the caller's string need not outlive the dialog.
  lblAlbum->setText(FAlbumTitle);
}

} // namespace pv
