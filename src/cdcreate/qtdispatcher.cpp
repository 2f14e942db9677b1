/*
 * Queues each call to the application object, even from its own thread, so Post returns without
 * running it.
 */
#include "cdcreate/qtdispatcher.h"

#include <QCoreApplication>

namespace pv {

TQtDispatcher::TQtDispatcher() : FTarget(QCoreApplication::instance()) {}

void TQtDispatcher::Post(std::function<void()> Call)
{
  QMetaObject::invokeMethod(FTarget, std::move(Call), Qt::QueuedConnection);
}

} // namespace pv
