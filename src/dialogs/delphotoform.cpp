/*
 * Asks for confirmation with the photo's thumbnail, caption and full file name in view. The
 * constructor lays out the widgets and then fills them from the photo and the two directories. The
 * buttons do no more than set the dialog result, which the caller evaluates together with the
 * check box.
 */
#include "dialogs/delphotoform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "imaging/imageerror.h"
#include "imaging/jpegfile.h"
#include "platform/files.h"
#include "widgets/hint.h"
#include "widgets/picturebox.h"
#include "widgets/storedtext.h"

namespace pv {

// The directories are copied, but the photo is held by reference and must stay alive as long as
// the dialog.
TDelPhotoForm::TDelPhotoForm(QWidget* owner, const std::string& imageDir,
                             const std::string& thumbDir, const TPhoto& photo)
    : TSmallDialog(owner, QStringLiteral("Remove Photo from Album"), QSize(442, 209)),
      FPhoto(photo),
      FImageDir(imageDir),
      FThumbDir(thumbDir),
      FThumbImage(new TPictureBox(QSize(120, 120), TPictureMode::OwnSize, this)),
      Label1(new QLabel(QStringLiteral("Are you certain you want to remove this photo?"), this)),
      lblCaption(MakeDataLabel(QStringLiteral("Photo caption"))),
      cxDeleteFile(new QCheckBox(QStringLiteral("Erase the image file from your disk?"), this)),
      memFileName(new QPlainTextEdit(this)),
      btnYes(MakeButton(QStringLiteral("&Remove"),
                        QStringLiteral("Remove the photo from the album"))),
      Button2(MakeButton(QStringLiteral("&Cancel"),
                         QStringLiteral("Close without removing the photo")))
{
  MakeRedOnWhite(lblCaption);
  lblCaption->setAlignment(Qt::AlignCenter);
  SetHint(cxDeleteFile, QStringLiteral("Check to delete the file"));
  SetHint(memFileName, QStringLiteral("Photo image file"));
  memFileName->setReadOnly(true);
  // A long path stays on a single line and is read by scrolling sideways, which is why the
  // horizontal bar is permanently on and the vertical one off.
  memFileName->setLineWrapMode(QPlainTextEdit::NoWrap);
  memFileName->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memFileName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without this, Tab could stay in the text field instead of moving on to the buttons.
  memFileName->setTabChangesFocus(true);
  // Changing a copy of the palette replaces the text colour and keeps the widget's other colours.
  QPalette red = memFileName->palette();
  red.setColor(QPalette::Text, Qt::red);
  memFileName->setPalette(red);
  // One line of text above the scroll bar.
  memFileName->setFixedHeight(memFileName->fontMetrics().lineSpacing() +
                              2 * int(memFileName->document()->documentMargin()) +
                              2 * memFileName->frameWidth() +
                              memFileName->horizontalScrollBar()->sizeHint().height());
  btnYes->setDefault(true);
  connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto* fields = new QVBoxLayout;
  fields->addWidget(Label1);
  fields->addWidget(lblCaption);
  fields->addWidget(cxDeleteFile);
  fields->addWidget(memFileName);
  fields->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(FThumbImage, 0, Qt::AlignTop);
  top->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnYes);
  buttons->addWidget(Button2);
  auto* form = new QVBoxLayout(this);
  form->addLayout(top);
  form->addLayout(buttons);

  FormCreate();
}

void TDelPhotoForm::FormCreate()
{
  lblCaption->setText(StoredQText(FPhoto.Caption));
  // The image and its thumbnail share one file name and differ just in the directory.
  memFileName->setPlainText(QString::fromStdString(JoinStoredName(FImageDir, FPhoto.ImageFile)));
  // Runs after the texts are set, so a failed load still leaves caption and path on show.
  // Exceptions of other types leave the constructor.
  try {
    FThumbImage->SetBitmap(LoadJpeg(JoinStoredName(FThumbDir, FPhoto.ImageFile)));
  } catch (const EImageError&) {
    // No picture then; the question can still be answered.
  }
}

} // namespace pv
