/*
 * Redraws a small copy of the picture through a tone table whenever a slider moves. The
 * constructor builds the controls and ends with FormCreate, which prepares FPreviewSource.
 * TrackBarChange then rebuilds the table from all three positions and maps FPreviewSource into
 * FPreview. Each mapping starts from the unmapped copy, so successive moves do not add up.
 */
#include "organizer/tonedialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "imaging/resample.h"
#include "widgets/hint.h"
#include "widgets/picturebox.h"

namespace pv {

namespace {

constexpr int PreviewSize = 192;

QSlider* MakeSlider(QWidget* owner, const QString& hint)
{
  auto* slider = new QSlider(Qt::Horizontal, owner);
  // The range must stay within -128 to 127, because TrackBarChange narrows the values to
  // std::int8_t.
  slider->setRange(-100, 100);
  slider->setValue(0);
  slider->setSingleStep(1);
  slider->setPageStep(2);
  SetHint(slider, hint);
  return slider;
}

} // namespace

TImgModifyForm::TImgModifyForm(QWidget* owner, const TBitmap32& source)
    : TSmallDialog(owner, QStringLiteral("Modify Image"), QSize(312, 386)),
      FSource(source),
      FToneTable(IdentityToneTable()),
      FImage(new TPictureBox(QSize(PreviewSize, PreviewSize), TPictureMode::ScaleToFit, this)),
      tbBright(MakeSlider(this, QStringLiteral("Adjust brightness"))),
      tbGamma(MakeSlider(this, QStringLiteral("Adjust exposure"))),
      tbContrast(MakeSlider(this, QStringLiteral("Adjust contrast"))),
      btnApply(MakeButton(QStringLiteral("&Apply Changes"), QStringLiteral("Keep the changes you made"))),
      btnCancel(MakeButton(QStringLiteral("&Cancel"), QStringLiteral("Do not save changes")))
{
  tbBright->setStyleSheet(
      "QSlider::groove:horizontal { height: 8px; border: 1px solid #808080;"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 black, stop:1 white); }"
      "QSlider::handle:horizontal { width: 10px; margin: -5px 0; background: #d8d8d8; border: 1px solid #505050; }");
  btnApply->setDefault(true);
  // Both buttons only end the dialog. The table keeps the last slider positions after Cancel too,
  // so the caller has to look at the dialog's result before using it.
  connect(btnApply, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QSlider* slider : {tbBright, tbGamma, tbContrast})
    connect(slider, &QSlider::valueChanged, this, &TImgModifyForm::TrackBarChange);
  HelpOnF1();

  auto* sliders = new QGridLayout;
  int row = 0;
  for (auto [text, slider] : {std::pair{"Brightness:", tbBright}, std::pair{"Gamma:", tbGamma},
                              std::pair{"Contrast:", tbContrast}}) {
    sliders->addWidget(new QLabel(text, this), row, 0);
    sliders->addWidget(slider, row++, 1);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnApply);
  buttons->addWidget(btnCancel);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(8, 8, 8, 8);
  form->addWidget(FImage, 0, Qt::AlignLeft | Qt::AlignTop);
  form->addStretch();
  form->addLayout(sliders);
  form->addLayout(buttons);

  FormCreate();
}

void TImgModifyForm::FormCreate()
{
  const int width = FSource.Width(), height = FSource.Height();
  if (width > PreviewSize || height > PreviewSize) {
    // The smaller ratio fits both sides and keeps the proportions: 1920 x 1080 gives 0.1 and a
    // preview of 192 x 108. A very flat picture such as 5000 x 10 would round down to height 0,
    // hence the minimum of 1.
    const double scale = std::min(double(PreviewSize) / width, double(PreviewSize) / height);
    FPreviewSource = Resample(FSource, {0, 0, width, height}, std::max(1, int(width * scale)),
                              std::max(1, int(height * scale)), sfLinear);
  } else {
    FPreviewSource = FSource;
  }
  FImage->SetBitmap(FPreviewSource);
}

void TImgModifyForm::TrackBarChange()
{
  // Contrast comes before gamma in this call, unlike the order of the sliders on the form.
  FToneTable = BuildToneTable(std::int8_t(tbBright->value()), std::int8_t(tbContrast->value()),
                              std::int8_t(tbGamma->value()), 0, 127, 255, 0, 255);
  ApplyToneTable(FToneTable, FPreviewSource, FPreview);
  FImage->SetBitmap(FPreview);
}

} // namespace pv
