/*
 * Turns the raw bytes of drive replies into page offsets, capability bits, track data, disc types
 * and speeds. The functions keep no state and only read the buffers they are given. A reply that
 * ends early yields zeros for the fields it lacks, so a caller cannot tell a missing field from a
 * zero one.
 */
#include "device/mmcreplies.h"

#include <algorithm>
#include <cmath>

namespace pv {

namespace {

// Byte Index of a reply, 0 past its end.
uint8_t At(const uint8_t* Reply, size_t Length, size_t Index) { return Index < Length ? Reply[Index] : 0; }

uint32_t BE32At(const uint8_t* Reply, size_t Length, size_t Index) {
  return Index + 4 <= Length ? GetBE32(Reply + Index) : 0;
}

}  // namespace

// Offset 16 is the 8-byte mode header plus an 8-byte block descriptor, 8 the header alone. The
// first match wins; -1 leaves the choice of a fallback to the caller.
int LocateModePage(const uint8_t* Reply, size_t Length, uint8_t Page) {
  for (const size_t offset : {16, 8, 7})
    if (offset < Length && Reply[offset] == Page) return int(offset);
  return -1;
}

uint16_t CapabilityBits(const uint8_t* Page, size_t Length) {
  const uint8_t read = At(Page, Length, 2), write = At(Page, Length, 3), more = At(Page, Length, 4);
  uint16_t bits = read & 0x3F;               // capReadCDR .. capReadDVDRAM
  bits |= uint16_t((write & 0x07) << 6);     // capWriteCDR, capWriteCDRW, capTestWrite
  // Bits 4 and 5 move to bits 9 and 10, just above the three from the line before: 10h << 5 =
  // 200h.
  bits |= uint16_t((write & 0x30) << 5);     // capWriteDVDR, capWriteDVDRAM
  if (more & 0x80) bits |= capUnderrunProtection;
  return bits;
}

TTrackInformation ParseTrackInformation(const uint8_t* Reply, size_t Length) {
  TTrackInformation info;
  info.DataLength = Length >= 2 ? GetBE16(Reply) : 0;
  info.TrackNumber = At(Reply, Length, 2);
  info.SessionNumber = At(Reply, Length, 3);
  info.TrackFlags = At(Reply, Length, 5);
  info.DataFlags = At(Reply, Length, 6);
  info.AddressFlags = At(Reply, Length, 7);
  info.TrackStartAddress = BE32At(Reply, Length, 8);
  info.NextWritableAddress = BE32At(Reply, Length, 12);
  info.FreeBlocks = BE32At(Reply, Length, 16);
  info.FixedPacketSize = BE32At(Reply, Length, 20);
  info.TrackSize = BE32At(Reply, Length, 24);
  info.LastRecordedAddress = BE32At(Reply, Length, 28);
  return info;
}

uint16_t CurrentProfile(const uint8_t* Reply, size_t Length) {
  return Length >= 8 ? GetBE16(Reply + 6) : 0;
}

TDiscType DiscTypeOfProfile(uint16_t Profile) {
  switch (Profile) {
    case 0x0008: return dtCDROM;
    case 0x0009: return dtCDR;
    case 0x000A: return dtCDRW;
    case 0x0010: return dtDVDROM;
    case 0x0011: return dtDVDR;
    case 0x0012: return dtDVDRAM;
    case 0x0013:
    case 0x0014: return dtDVDRW;
    case 0x001A: return dtDVDPlusRW;
    case 0x0020: return dtDDCDROM;
    case 0x0021: return dtDDCDR;
    case 0x0022: return dtDDCDRW;
    default: return dtUndetermined;
  }
}

// 1x is 176.46 kB/s here: 7056 gives 39.99, so 40.
uint16_t SpeedToX(uint32_t KBytesPerSecond) {
  // nearbyint rounds halves to even in the default rounding mode.
  return uint16_t(std::nearbyint(KBytesPerSecond / 176.46));
}

uint16_t SpeedFieldOfX(uint16_t X) {
  // FFFFh asks the drive for its highest speed. Large factors end there too: 370 * 177 = 65490
  // still fits, 371 is capped.
  if (X == 0) return 0xFFFF;
  return uint16_t(std::min<uint32_t>(X * 177u, 0xFFFF));
}

} // namespace pv
