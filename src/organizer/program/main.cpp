// pvdesk: the Pictorvale organizer. The desktop may start it with a photo to open, or with
// --create-cd to go straight to the CD window.
#include <QApplication>

#include "emulator/emulatedsetting.h"
#include "organizer/mainform.h"

int main(int argc, char* argv[])
{
  pv::UseEmulatedDrivesFromEnvironment();
  QApplication application(argc, argv);
  QApplication::setApplicationName("Pictorvale");
  pv::TMainForm form;
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) form.SetStartRequest(arguments.at(1));
  form.show();
  return QApplication::exec();
}
