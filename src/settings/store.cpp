#include "settings/store.h"

#include <QStandardPaths>

namespace pv {

std::unique_ptr<QSettings> OpenSettings()
{
#ifdef _WIN32
  return std::make_unique<QSettings>("HKEY_CURRENT_USER\\Software\\Pictorvale", QSettings::NativeFormat);
#else
  // Resolved on every open (not cached by Qt), so a changed XDG_CONFIG_HOME takes effect.
  const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::make_unique<QSettings>(home + "/Pictorvale/Pictorvale.conf", QSettings::IniFormat);
#endif
}

int32_t ReadInt(const QSettings& settings, const char* name, int32_t fallback)
{
  bool ok = false;
  const int32_t value = settings.value(name).toString().toInt(&ok, 10);
  return ok ? value : fallback;
}

std::string ReadString(const QSettings& settings, const char* name)
{
  return settings.value(name).toString().toStdString();
}

void WriteInt(QSettings& settings, const char* name, int32_t value)
{
  settings.setValue(name, QString::number(value));
}

void WriteString(QSettings& settings, const char* name, const std::string& value)
{
  settings.setValue(name, QString::fromStdString(value));
}

} // namespace pv
