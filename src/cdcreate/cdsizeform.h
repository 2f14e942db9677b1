#pragma once
// "Set CD-R Size": asks for the size of the blank disc when there is no writer to measure it.
#include "dialogs/smalldialog.h"

class QLineEdit;
class QPushButton;

namespace pv {

class TCDSizeForm : public TSmallDialog {
  Q_OBJECT
public:
  explicit TCDSizeForm(QWidget* owner);

  // The megabytes typed (the entry takes up to three digits, never none).
  int Megabytes() const;

  QLineEdit* const edCDSize;
  QPushButton* const btnOk;
  QPushButton* const btnCancel;
};

} // namespace pv
