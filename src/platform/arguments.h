#pragma once
// The program's command-line arguments and environment as UTF-8. On Windows they are read from
// the system as wide (UTF-16) text, since the narrow argv and getenv hold them in the ANSI code
// page, which cannot hold every file name; the console is set to show UTF-8 output as well.
#include <optional>
#include <string>
#include <vector>

namespace pv {

std::vector<std::string> ProgramArguments(int argc, char** argv);

// The variable's value, or nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& Name);

} // namespace pv
