/*
 * Splits a hint at its first '|' and sets the parts as tool tip and status tip. Later bars stay in
 * the long part: "a|b|c" gives "a" and "b|c".
 */
#include "widgets/hint.h"

#include <QAction>
#include <QWidget>

namespace pv {

namespace {

// A hint without '|' serves as both parts.
QString ShortPart(const QString& hint) { return hint.section(QLatin1Char('|'), 0, 0); }
QString LongPart(const QString& hint)
{
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace

void SetHint(QWidget* widget, const QString& hint)
{
  widget->setToolTip(ShortPart(hint));
  widget->setStatusTip(LongPart(hint));
}

void SetHint(QAction* action, const QString& hint)
{
  action->setToolTip(ShortPart(hint));
  action->setStatusTip(LongPart(hint));
}

} // namespace pv
