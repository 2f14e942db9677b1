// A home of its own for a benchmark that opens the organizer's windows: their settings and
// folders go there, never to the user's. Set before the QApplication is made.
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace pv {

class TPrivateHome {
public:
  TPrivateHome()
  {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", Folder.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (Folder.path() + "/config").toUtf8());
  }
  QString Path() const { return Folder.path(); }

private:
  const QTemporaryDir Folder;
};

} // namespace pv
