/*
 * Asks what to do with an image file that an album already uses, and hands the answer back as the
 * dialog's result code. The constructor builds the controls, wires each answer button to done()
 * with a QDialogButtonBox value, lays everything out and finally has FormCreate fill in the
 * photo's data. Loading the picture may throw, and then no dialog comes into being.
 */
#include "dialogs/usedimageform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/memotext.h"
#include "imaging/imageerror.h"
#include "imaging/jpegfile.h"
#include "platform/files.h"
#include "widgets/hint.h"
#include "widgets/picturebox.h"
#include "widgets/storedtext.h"

namespace pv {

// The photo is kept by reference, so the caller's object has to stay alive while the form uses it.
// The child controls are created in the order the class declares them, which is also Qt's default
// tab order.
TUsedImageForm::TUsedImageForm(QWidget* owner, const std::string& imageDir,
                               const QString& albumTitle, const TPhoto& photo, bool ofMany)
    : TSmallDialog(owner, QStringLiteral("Image Already Used"), QSize(409, 288)),
      FImageDir(imageDir),
      FPhoto(photo),
      FAlbumTitle(albumTitle),
      Label3(new QLabel(QStringLiteral("This image file is already used in the album"), this)),
      lblAlbum(MakeDataLabel(QString())),
      lblFileName(MakeDataLabel(QStringLiteral("Photo image file name"))),
      FImage(new TPictureBox(QSize(137, 121), TPictureMode::ScaleToFit, this)),
      Label1(new QLabel(QStringLiteral("Photo Caption:"), this)),
      edCaption(new QLineEdit(this)),
      Label2(new QLabel(QStringLiteral("Additional Notes:"), this)),
      memPhoto(new QPlainTextEdit(this)),
      Label5(new QLabel(
          QStringLiteral("Do you want to duplicate this image and add it to an album?"), this)),
      btnYes(MakeButton(QStringLiteral("&Yes"),
                        QStringLiteral("Make a copy of the photo for another album"))),
      btnNo(MakeButton(QStringLiteral("&No"),
                       QStringLiteral("Close without duplicating the photo"))),
      btnYesToAll(ofMany ? MakeButton(QStringLiteral("Yes to &All"),
                                      QStringLiteral("Make copies of every such photo"))
                         : nullptr),
      btnNoToAll(ofMany ? MakeButton(QStringLiteral("No to A&ll"),
                                     QStringLiteral("Leave out every such photo"))
                        : nullptr)
{
  MakeBold(lblAlbum);
  MakeRedOnWhite(lblFileName);
  MakeBold(Label5);
  Label5->setWordWrap(true);
  edCaption->setReadOnly(true);
  SetHint(edCaption, QStringLiteral("Caption of the photo"));
  memPhoto->setReadOnly(true);
  memPhoto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to the next control instead of being taken by the notes field.
  memPhoto->setTabChangesFocus(true);
  SetHint(memPhoto, QStringLiteral("Additional information about the photo"));
  btnYes->setDefault(true);
  // The result is a standard button value, not Accepted or Rejected, so callers must compare it
  // with those values.
  connect(btnYes, &QPushButton::clicked, this, [this] { done(QDialogButtonBox::Yes); });
  connect(btnNo, &QPushButton::clicked, this, [this] { done(QDialogButtonBox::No); });
  if (ofMany) {
    connect(btnYesToAll, &QPushButton::clicked, this, [this] { done(QDialogButtonBox::YesToAll); });
    connect(btnNoToAll, &QPushButton::clicked, this, [this] { done(QDialogButtonBox::NoToAll); });
  }

  auto* album = new QHBoxLayout;
  album->addWidget(Label3);
  album->addWidget(lblAlbum, 1);
  auto* fields = new QVBoxLayout;
  fields->addWidget(Label1);
  fields->addWidget(edCaption);
  fields->addWidget(Label2);
  fields->addWidget(memPhoto);
  auto* photoRow = new QHBoxLayout;
  photoRow->addWidget(FImage, 0, Qt::AlignTop);
  photoRow->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnYes);
  buttons->addWidget(btnNo);
  // Both pointers are null for a single file, so they may be touched only under this condition.
  if (ofMany) {
    buttons->addWidget(btnYesToAll);
    buttons->addWidget(btnNoToAll);
  }
  auto* form = new QVBoxLayout(this);
  form->addLayout(album);
  form->addWidget(lblFileName);
  form->addLayout(photoRow);
  form->addWidget(Label5);
  form->addLayout(buttons);

  FormCreate();
}

void TUsedImageForm::FormCreate()
{
  // An empty result means the stored name cannot be joined to the directory. An exception here
  // leaves the constructor, and the QDialog base then deletes the child controls created so far.
  const std::string imageFile = JoinStoredName(FImageDir, FPhoto.ImageFile);
  if (imageFile.empty()) throw EImageError(FPhoto.ImageFile, "not a file name");
  lblFileName->setText(QString::fromStdString(imageFile));
  edCaption->setText(StoredQText(FPhoto.Caption));
  memPhoto->setPlainText(MemoText(FPhoto.Notes()));
  FImage->SetBitmap(LoadJpeg(imageFile));
  lblAlbum->setText(FAlbumTitle);
}

void TUsedImageForm::reject()
{
  // Escape and a window close arrive here. QDialog's own version would return Rejected, which is 0
  // and equals none of the answers callers expect.
  done(QDialogButtonBox::No);
}

} // namespace pv
