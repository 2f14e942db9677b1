#pragma once
// A drop target for files dragged from other programs (a file manager) onto a widget. It hands
// the dropped files' local paths to its handlers while the drag enters, moves and drops; other
// drags pass on to the widget itself.
#include <functional>

#include <QObject>
#include <QPoint>
#include <QStringList>

class QMimeData;
class QWidget;

namespace pv {

class TFileDropTarget : public QObject {
  Q_OBJECT
public:
  // Takes the drops of target, which must outlive it (it is the target's child).
  explicit TFileDropTarget(QWidget* target);

  // Each returns whether the drag may drop here (copy or link), given the files and the
  // mouse position in target's coordinates.
  std::function<bool(const QStringList& files, const QPoint& pos)> OnEnter;
  std::function<bool(const QStringList& files, const QPoint& pos)> OnDragOver;
  std::function<void(const QStringList& files, const QPoint& pos)> OnDrop;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The local file paths of a drag's URLs, in order.
QStringList DroppedFiles(const QMimeData& mime);

} // namespace pv
