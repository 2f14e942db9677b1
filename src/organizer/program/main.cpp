// pvdesk: the Pictorvale organizer. It takes no command-line arguments.
#include <QApplication>

#include "emulator/emulatedsetting.h"
#include "organizer/mainform.h"

int main(int argc, char* argv[])
{
  pv::UseEmulatedDrivesFromEnvironment();
  QApplication application(argc, argv);
  QApplication::setApplicationName("Pictorvale");
  pv::TMainForm form;
  form.show();
  return QApplication::exec();
}
