/*
 * Fetches arguments and environment values through the wide Windows calls there, and through argv
 * and getenv elsewhere.
 */
#include "platform/arguments.h"

#include <cstdlib>

#include "platform/ospath.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace pv {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide[i]));
    LocalFree(wide);
    // The wide list counts only when it has as many entries as argv; otherwise the narrow
    // arguments are returned.
    if (static_cast<int>(arguments.size()) == argc) return arguments;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> EnvironmentVariable(const std::string& Name)
{
#ifdef _WIN32
  if (const wchar_t* value = ::_wgetenv(WideText(Name).c_str())) return Utf8Text(value);
#else
  // A variable set to empty text gives an empty string, not nullopt.
  if (const char* value = std::getenv(Name.c_str())) return value;
#endif
  return std::nullopt;
}

} // namespace pv
