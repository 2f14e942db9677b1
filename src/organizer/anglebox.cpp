#include "organizer/anglebox.h"

#include <cmath>
#include <optional>

namespace pv {

namespace {

constexpr QChar Degree(0x00B0);

// Hundredths of a degree from typed degrees, the unit optional; nothing for more than two
// decimals or for what is no number.
std::optional<int> Hundredths(const QLocale& locale, QString text)
{
  text.remove(Degree);
  text = text.trimmed();
  bool ok = false;
  const double degrees = locale.toDouble(text, &ok);
  if (!ok || !std::isfinite(degrees) || std::abs(degrees) > 1e6) return std::nullopt;
  const qsizetype point = text.indexOf(locale.decimalPoint());
  if (point >= 0 && text.size() - point - 1 > 2) return std::nullopt;
  return static_cast<int>(std::lround(degrees * 100));
}

} // namespace

TAngleBox::TAngleBox(QWidget* parent) : QSpinBox(parent) {}

QString TAngleBox::textFromValue(int value) const
{
  return locale().toString(value / 100.0, 'f', 2) + Degree;
}

int TAngleBox::valueFromText(const QString& text) const
{
  return Hundredths(locale(), text).value_or(value());
}

QValidator::State TAngleBox::validate(QString& input, int&) const
{
  QString number = input;
  number.remove(Degree);
  number = number.trimmed();
  // On the way to a number.
  if (number.isEmpty() || number == locale().negativeSign() || number == locale().positiveSign() ||
      number.endsWith(locale().decimalPoint()))
    return QValidator::Intermediate;
  const std::optional<int> value = Hundredths(locale(), number);
  if (!value) return QValidator::Invalid;
  return *value >= minimum() && *value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

} // namespace pv
