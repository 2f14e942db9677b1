#pragma once
// The settings store: the registry on Windows, an INI file under $XDG_CONFIG_HOME/Pictorvale
// elsewhere. Keys keep their Windows names as groups; numbers are stored as decimal text.
#include <cstdint>
#include <memory>
#include <string>

#include <QSettings>

namespace pv {

// Opened fresh for each operation, so every reader sees what the last writer stored.
std::unique_ptr<QSettings> OpenSettings();

// Reads within the current group; absent or non-decimal values give the default.
int32_t ReadInt(const QSettings& settings, const char* name, int32_t fallback);
std::string ReadString(const QSettings& settings, const char* name);
void WriteInt(QSettings& settings, const char* name, int32_t value);
void WriteString(QSettings& settings, const char* name, const std::string& value);

} // namespace pv
