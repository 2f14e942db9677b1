#pragma once
// Helpers of the image tests: sector access into a built header and small source trees.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "iso/isoimage.h"
#include "platform/ospath.h"

namespace pv {

namespace imagetest {

inline uint32_t LE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline uint32_t BE32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
inline uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline const uint8_t* Sector(const TIsoImage& image, int64_t relative)
{
  return image.HeaderStream.data() + relative * SectorSize;
}

// The text as big-endian UCS-2 bytes (ASCII only).
inline std::string Ucs2(const std::string& ascii)
{
  std::string bytes;
  for (const char c : ascii) bytes += '\0', bytes += c;
  return bytes;
}

// One directory record as found in a record area.
struct TRecordView {
  uint8_t Length;
  uint32_t Extent;
  uint32_t DataLength;
  uint8_t Flags;
  std::string Id;
  size_t Offset;  // from the start of the area
};

// The records of an area of the given size, as a reader walks them.
inline std::vector<TRecordView> Records(const uint8_t* area, int64_t size)
{
  std::vector<TRecordView> records;
  for (int64_t pos = 0; pos < size;) {
    const uint8_t length = area[pos];
    if (length == 0) {
      pos = (pos / SectorSize + 1) * SectorSize;
      continue;
    }
    const uint8_t* r = area + pos;
    records.push_back({length, LE32(r + 2), LE32(r + 10), r[25], std::string(reinterpret_cast<const char*>(r + 33), r[32]),
                       static_cast<size_t>(pos)});
    pos += length;
  }
  return records;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
  std::filesystem::create_directories(NativePath(path).parent_path());
  std::ofstream(NativePath(path), std::ios::binary) << bytes;
}

// Deterministic content of a given size.
inline std::string Content(size_t size, unsigned variant)
{
  std::string bytes(size, '\0');
  uint32_t x = variant * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

} // namespace imagetest

} // namespace pv
