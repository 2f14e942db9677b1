#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pv {

// Kind of disc in the writer.
enum TDiscType : uint8_t {
  dtUndetermined = 0,
  dtCDROM = 1,
  dtCDR = 2,
  dtCDRW = 3,
  dtDVDROM = 4,
  dtDVDR = 5,
  dtDVDRAM = 6,
  dtDVDRW = 7,
  dtDVDRWSeq = 8,
  dtDVDPlusRW = 9,
  dtDDCDROM = 10,
  dtDDCDR = 11,
  dtDDCDRW = 12,
};

// DVD-R and DVD-RW, in either recording mode: written sequentially and closed by the drive.
constexpr bool IsDVDMinusType(uint16_t DiscType)
{
  return DiscType == dtDVDR || DiscType == dtDVDRW || DiscType == dtDVDRWSeq;
}

inline constexpr std::array<std::string_view, 13> DiscTypeNames = {
    "UNKNOWN", "CD-ROM", "CD-R",   "CD-RW",    "DVD-ROM", "DVD-R",  "DVD-RAM",
    "DVD-RW",  "DVD-RW", "DVD+RW", "DDCD-ROM", "DDCD-R",  "DDCD-RW"};

// The name of a disc type; "UNKNOWN" for a value out of range.
constexpr std::string_view DiscTypeName(uint16_t DiscType)
{
  return DiscTypeNames[DiscType < DiscTypeNames.size() ? DiscType : 0];
}

} // namespace pv
