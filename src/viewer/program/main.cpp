// Albumscope: the album viewer that goes onto every disc. Its disc root is its own folder; it
// takes no command-line arguments.
#include <QApplication>

#include "viewer/mainform.h"

int main(int argc, char* argv[])
{
  QApplication application(argc, argv);
  QApplication::setApplicationName("Albumscope");
  pv::viewer::TMainForm form(QCoreApplication::applicationDirPath().toStdString());
  form.showMaximized();
  return QApplication::exec();
}
