/*
 * Filters the target widget's drag events: those carrying URLs are answered here and stop, the
 * rest reach the widget. Web addresses are left out, so a handler can receive an empty list.
 */
#include "organizer/filedrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace pv {

TFileDropTarget::TFileDropTarget(QWidget* target) : QObject(target)
{
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

QStringList DroppedFiles(const QMimeData& mime)
{
  QStringList files;
  for (const QUrl& url : mime.urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

bool TFileDropTarget::eventFilter(QObject* watched, QEvent* event)
{
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QObject::eventFilter(watched, event);
  // Enter and move events derive from QDropEvent, so one cast serves all three types.
  auto* drop = static_cast<QDropEvent*>(event);
  if (!drop->mimeData()->hasUrls()) return false;
  const QStringList files = DroppedFiles(*drop->mimeData());
  const QPoint pos = drop->position().toPoint();
  if (type == QEvent::Drop) {
    drop->acceptProposedAction();
    if (OnDrop) OnDrop(files, pos);
    return true;
  }
  const auto& handler = type == QEvent::DragEnter ? OnEnter : OnDragOver;
  // A source that offers only a move leaves nothing here and is refused; copy wins when both
  // remain.
  const Qt::DropActions allowed = drop->possibleActions() & (Qt::CopyAction | Qt::LinkAction);
  if (allowed && handler && handler(files, pos)) {
    drop->setDropAction(allowed & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    drop->accept();
  } else {
    drop->ignore();
  }
  return true;
}

} // namespace pv
