#pragma once
// Readers of drive replies. Drive replies are outside input: every reader looks only at the
// bytes it is given and treats missing bytes as zero.

#include <cstddef>
#include <cstdint>

#include "device/disctype.h"

namespace pv {

inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Capability bits of TSCSIDevice::Capabilities, decoded from mode page 2Ah.
constexpr uint16_t capReadCDR = 0x0001;
constexpr uint16_t capReadCDRW = 0x0002;
constexpr uint16_t capMethod2 = 0x0004;
constexpr uint16_t capReadDVDROM = 0x0008;
constexpr uint16_t capReadDVDR = 0x0010;
constexpr uint16_t capReadDVDRAM = 0x0020;
constexpr uint16_t capWriteCDR = 0x0040;
constexpr uint16_t capWriteCDRW = 0x0080;
constexpr uint16_t capTestWrite = 0x0100;
constexpr uint16_t capWriteDVDR = 0x0200;
constexpr uint16_t capWriteDVDRAM = 0x0400;
constexpr uint16_t capUnderrunProtection = 0x1000;

// READ TRACK INFORMATION reply with its numbers in host byte order.
struct TTrackInformation {
  uint16_t DataLength = 0;
  uint8_t TrackNumber = 0;    // low byte
  uint8_t SessionNumber = 0;  // low byte
  uint8_t TrackFlags = 0;     // byte 5: damage, copy, track mode
  uint8_t DataFlags = 0;      // byte 6: RT, blank, packet, FP, data mode
  uint8_t AddressFlags = 0;   // byte 7: LRA_V, NWA_V
  uint32_t TrackStartAddress = 0;
  uint32_t NextWritableAddress = 0;
  uint32_t FreeBlocks = 0;
  uint32_t FixedPacketSize = 0;
  uint32_t TrackSize = 0;
  uint32_t LastRecordedAddress = 0;
};

// Offset of mode page Page in a MODE SENSE (10) reply: 16, 8 or 7, whichever byte holds the
// page code first; -1 when none does or the reply is too short.
int LocateModePage(const uint8_t* Reply, size_t Length, uint8_t Page);

// Capability bits (capReadCDR...) of a capabilities page (2Ah) starting at its page code.
uint16_t CapabilityBits(const uint8_t* Page, size_t Length);

TTrackInformation ParseTrackInformation(const uint8_t* Reply, size_t Length);

// Current profile of a GET CONFIGURATION reply, 0 when the header is incomplete.
uint16_t CurrentProfile(const uint8_t* Reply, size_t Length);
TDiscType DiscTypeOfProfile(uint16_t Profile);

// Speeds: the drive reports kilobytes per second, converted to x with 176.46 (halves to
// even); SET CD SPEED takes x * 177, or FFFFh for "as fast as possible".
uint16_t SpeedToX(uint32_t KBytesPerSecond);
uint16_t SpeedFieldOfX(uint16_t X);

} // namespace pv
