#include "widgets/programicons.h"

#include <QHash>
#ifndef PV_PNG_ICONS
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#endif

namespace pv {

namespace {

// The sizes of tool bars, menus and the tree; the Windows build's PNG icons are drawn at these.
constexpr int IconSizes[] = {16, 20, 24, 32, 40, 48};

} // namespace

QIcon ProgramIcon(const QString& name)
{
  // Each icon is drawn once, at the sizes tool bars, menus and the tree ask for.
  static QHash<QString, QIcon> made;
  const auto found = made.constFind(name);
  if (found != made.constEnd()) return *found;
  QIcon icon;
#ifdef PV_PNG_ICONS
  // Drawn to PNG when the program was built.
  for (const int size : IconSizes) icon.addFile(QString(":/icons/%1-%2.png").arg(name).arg(size));
#else
  QSvgRenderer svg(":/icons/" + name + ".svg");
  for (const int size : IconSizes) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
#endif
  made.insert(name, icon);
  return icon;
}

} // namespace pv
