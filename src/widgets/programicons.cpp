#include "widgets/programicons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace pv {

QIcon ProgramIcon(const QString& name)
{
  // Each icon is drawn once, at the sizes tool bars, menus and the tree ask for.
  static QHash<QString, QIcon> made;
  const auto found = made.constFind(name);
  if (found != made.constEnd()) return *found;
  QSvgRenderer svg(":/icons/" + name + ".svg");
  QIcon icon;
  for (const int size : {16, 20, 24, 32, 40, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  made.insert(name, icon);
  return icon;
}

} // namespace pv
