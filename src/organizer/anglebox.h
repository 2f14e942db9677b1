#pragma once
// The fine-rotation box. Its value is hundredths of a degree; it shows and takes degrees with two
// decimals and the unit ("2.00°"), so that typing 2 turns by two degrees, not by 0.02.
#include <QSpinBox>

namespace pv {

class TAngleBox : public QSpinBox {
public:
  explicit TAngleBox(QWidget* parent = nullptr);

protected:
  QString textFromValue(int value) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& input, int& pos) const override;
};

} // namespace pv
