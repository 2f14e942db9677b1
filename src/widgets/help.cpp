/*
 * Finds the help page beside the program and hands it to the desktop as a file URL, so no web
 * server is needed; a refusal leads to a message naming the path.
 */
#include "widgets/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace pv {

QString HelpContentsPath()
{
  return QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html");
}

void ShowHelpContents(QWidget* parent)
{
  const QString path = HelpContentsPath();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    QMessageBox::warning(parent, QStringLiteral("Pictorvale"),
                         QStringLiteral("Cannot open the help page %1.").arg(path));
}

} // namespace pv
