/*
 * Extends Qt's platform list of full-screen shortcuts with F11, unless it is already there.
 */
#include "widgets/keys.h"

namespace pv {

QList<QKeySequence> FullScreenKeys()
{
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::FullScreen);
  if (!keys.contains(QKeySequence(Qt::Key_F11))) keys.append(QKeySequence(Qt::Key_F11));
  return keys;
}

} // namespace pv
