#pragma once
// Failure texts of the disc engine: request status, sense key, additional sense and the
// command names used in the failure line.

#include <array>
#include <cstdint>
#include <string>

namespace pv {

// Text for a request's status bytes; Busy is cleared, and set for "TARGET BUSY".
std::string StatusText(uint8_t Status, uint8_t HostAdapterStatus, uint8_t TargetStatus, bool& Busy);

// Text of the sense key of fixed-format sense data (at least 3 bytes).
std::string SenseKeyText(const uint8_t* Sense);

// Text of an (ASC, ASCQ) pair, empty when the pair has none.
std::string AdditionalSenseText(uint8_t ASC, uint8_t ASCQ);

// Names of the operation codes: 22 characters, or the code as 2 hex digits.
const std::array<std::string, 256>& CommandNames();

} // namespace pv
