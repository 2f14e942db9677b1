#pragma once
// "Modify Image": brightness, gamma and contrast sliders over a live preview. The result is a
// tone table, which the caller applies to the full image.
#include "dialogs/smalldialog.h"
#include "imaging/bitmap32.h"
#include "imaging/tonetable.h"

class QLabel;
class QPushButton;
class QSlider;

namespace pv {

class TPictureBox;

class TImgModifyForm : public TSmallDialog {
  Q_OBJECT
public:
  // source must outlive the dialog; the preview shows it mapped through the current table.
  TImgModifyForm(QWidget* owner, const TBitmap32& source);

  // The table of the sliders' current positions; the identity until a slider moves.
  const TToneTable& ToneTable() const { return FToneTable; }

private:
  const TBitmap32& FSource;
  // The source shrunk to the preview's size: the sliders then map only what is shown.
  TBitmap32 FPreviewSource;
  TBitmap32 FPreview;
  TToneTable FToneTable;

public:
  TPictureBox* const FImage;
  QSlider* const tbBright;
  QSlider* const tbGamma;
  QSlider* const tbContrast;
  QPushButton* const btnApply;
  QPushButton* const btnCancel;

private:
  void FormCreate();
  void TrackBarChange();
};

} // namespace pv
