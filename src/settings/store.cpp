#include "settings/store.h"

#include <cstring>

#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pv {

namespace {

#ifdef _WIN32
constexpr const wchar_t* RootKey = L"Software\\Pictorvale";

// QSettings takes a '/' in a value name ("CD-R/RW") for a key separator, so such values go to
// the registry through its own API, as one value of the current group's key.
std::wstring RegistryKeyOf(const QSettings& settings)
{
  QString key = QString::fromWCharArray(RootKey);
  if (!settings.group().isEmpty()) key += '\\' + QString(settings.group()).replace('/', '\\');
  return key.toStdWString();
}

bool ReadRegistryString(const QSettings& settings, const char* name, std::string& value)
{
  const std::wstring key = RegistryKeyOf(settings);
  const std::wstring valueName = QString::fromUtf8(name).toStdWString();
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS)
    return false;
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr, text.data(),
                   &bytes) != ERROR_SUCCESS)
    return false;
  text.resize(wcsnlen(text.c_str(), text.size()));
  value = QString::fromStdWString(text).toStdString();
  return true;
}

void WriteRegistryString(const QSettings& settings, const char* name, const std::string& value)
{
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, RegistryKeyOf(settings).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  const std::wstring valueName = QString::fromUtf8(name).toStdWString();
  const std::wstring text = QString::fromStdString(value).toStdWString();
  RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}
#endif

// Decimal text exactly as WriteInt stores it: an optional minus sign and digits, in range.
bool ParseDecimal(const QString& text, int32_t& value)
{
  if (text.isEmpty() || text.front() == '+' || text.trimmed() != text) return false;
  bool ok = false;
  const int32_t parsed = text.toInt(&ok, 10);
  if (ok) value = parsed;
  return ok;
}

// The text after "name=" in the settings file, trimmed, as it stands there; empty when the
// line is not found.
QByteArray RawIniText(const QSettings& settings, const char* name)
{
  QFile file(settings.fileName());
  if (settings.format() != QSettings::IniFormat || !file.open(QIODevice::ReadOnly)) return {};
  // "Prefs/BaseDir" lies in the section [Prefs] as "BaseDir"; "Prefs/CD-R/RW" as "CD-R\RW".
  const QString path = settings.group().isEmpty() ? QString(name) : settings.group() + '/' + name;
  const qsizetype slash = path.indexOf('/');
  const QByteArray section = slash < 0 ? QByteArray("General") : path.left(slash).toUtf8();
  QString keyText = slash < 0 ? path : path.mid(slash + 1);
  const QByteArray key = keyText.replace('/', '\\').toUtf8();
  QByteArray current;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.startsWith('[') && line.endsWith(']')) {
      current = line.mid(1, line.size() - 2);
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (current == section && equals > 0 && line.left(equals).trimmed() == key) return line.mid(equals + 1).trimmed();
  }
  return {};
}

} // namespace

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
  int32_t value = fallback;
  return ParseDecimal(settings.value(name).toString(), value) ? value : fallback;
}

std::string ReadString(const QSettings& settings, const char* name)
{
#ifdef _WIN32
  std::string text;
  if (std::strchr(name, '/')) return ReadRegistryString(settings, name, text) ? text : std::string();
#endif
  const QVariant value = settings.value(name);
  // Bytes that are no UTF-8 (a folder named on another system) are stored as they are.
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  // The INI form reads a value with an unquoted comma (written by hand, or by an older
  // version) as a list, dropping the blanks around the commas; it is still the one text that
  // was written. Without quotes or escapes in it, the line holds that text as it is.
  if (value.typeId() == QMetaType::QStringList) {
    const QByteArray raw = RawIniText(settings, name);
    if (!raw.isEmpty() && !raw.contains('"') && !raw.contains('\\')) return raw.toStdString();
    return value.toStringList().join(',').toStdString();
  }
  return value.toString().toStdString();
}

void WriteInt(QSettings& settings, const char* name, int32_t value)
{
  settings.setValue(name, QString::number(value));
}

void WriteString(QSettings& settings, const char* name, const std::string& value)
{
#ifdef _WIN32
  if (std::strchr(name, '/')) return WriteRegistryString(settings, name, value);
#endif
  const QString text = QString::fromStdString(value);
  if (text.toStdString() == value) settings.setValue(name, text);
  else settings.setValue(name, QByteArray::fromStdString(value));
}

} // namespace pv
