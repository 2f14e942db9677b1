// Picture errors: the message names the file and the cause.
#pragma once

#include <stdexcept>
#include <string>

namespace pv {

class EImageError : public std::runtime_error {
public:
  EImageError(const std::string& fileName, const std::string& cause)
      : std::runtime_error(fileName + ": " + cause) {}
};

} // namespace pv
