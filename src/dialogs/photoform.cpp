/*
 * Edits a photo's caption and notes in widgets that work as a buffer. The constructor copies the
 * current values in, and the Ok handler writes them back before it accepts. Cancel rejects without
 * touching the photo, so the caller's object changes at a single point.
 */
#include "dialogs/photoform.h"

#include <algorithm>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/memotext.h"
#include "widgets/hint.h"
#include "widgets/picturebox.h"

namespace pv {

// The photo is held by reference and must outlive the dialog. The EXIF data is read during
// construction alone, so a temporary will do.
TPhotoForm::TPhotoForm(QWidget* owner, TPhoto& photo, const TBitmap32* picture, const TExifInfo& exif)
    : TSmallDialog(owner, QStringLiteral("Photo Properties"), QSize(392, 213)),
      FPhoto(photo),
      FImageBitmap(picture),
      FImage(new TPictureBox(QSize(137, 121), TPictureMode::ScaleToFit, this)),
      Label1(new QLabel(QStringLiteral("Photo Caption:"), this)),
      edCaption(new QLineEdit(this)),
      Label2(new QLabel(QStringLiteral("Additional Notes:"), this)),
      memPhoto(new QPlainTextEdit(this)),
      lblDateTaken(new QLabel(QString::fromStdString(exif.DateTaken), this)),
      lblCamera(new QLabel(QString::fromStdString(exif.Camera), this)),
      btnOk(MakeButton(QStringLiteral("&Ok"), QStringLiteral("Accept the photo information"))),
      btnCancel(MakeButton(QStringLiteral("&Cancel"),
                           QStringLiteral("Close without saving photo information")))
{
  SetHint(edCaption, QStringLiteral("Enter a caption for the photo"));
  SetHint(memPhoto, QStringLiteral("Enter additional information about the photo"));
  memPhoto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memPhoto->setTabChangesFocus(true);
  btnOk->setDefault(true);
  // Ok goes through btnOkClick and not straight to accept, because the edits have to be stored
  // first.
  connect(btnOk, &QPushButton::clicked, this, &TPhotoForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  HelpOnF1();

  auto* fields = new QVBoxLayout;
  fields->addWidget(Label1);
  fields->addWidget(edCaption);
  fields->addWidget(Label2);
  fields->addWidget(memPhoto);
  auto* taken = new QFormLayout;
  taken->addRow(QStringLiteral("Date Taken:"), lblDateTaken);
  taken->addRow(QStringLiteral("Camera:"), lblCamera);
  // Hiding the row takes its caption away too, so no "Date Taken:" stands without a value.
  taken->setRowVisible(lblDateTaken, !exif.DateTaken.empty());
  taken->setRowVisible(lblCamera, !exif.Camera.empty());
  for (QLabel* value : {lblDateTaken, lblCamera}) value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  fields->addLayout(taken);
  // Each visible EXIF row adds 24 pixels of height: with both date and camera the dialog grows by
  // 48, with neither it keeps its size.
  const int shownRows = int(!exif.DateTaken.empty()) + int(!exif.Camera.empty());
  if (shownRows > 0) setFixedHeight(height() + 24 * shownRows);
  auto* top = new QHBoxLayout;
  top->addWidget(FImage, 0, Qt::AlignTop);
  top->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* form = new QVBoxLayout(this);
  form->addLayout(top);
  form->addLayout(buttons);

  FormCreate();
}

void TPhotoForm::FormCreate()
{
  if (FImageBitmap) FImage->SetBitmap(*FImageBitmap);
  const QString caption = QString::fromStdString(FPhoto.Caption);
  // The limit must be set before the text, as QLineEdit cuts text to its maximum length. A stored
  // caption of 55 characters raises the limit to 55; one of 10 leaves it at 40.
  edCaption->setMaxLength(std::max(MaxCaptionLength, int(caption.size())));
  edCaption->setText(caption);
  memPhoto->setPlainText(MemoText(FPhoto.Notes()));
}

void TPhotoForm::btnOkClick()
{
  FPhoto.Caption = edCaption->text().toStdString();
  // An emptied memo stores no lines at all, not one blank line.
  FPhoto.SetNotes(MemoLines(memPhoto->toPlainText()));
  accept();
}

} // namespace pv
