/*
 * Converts integers and length-prefixed texts to little-endian bytes and back. The reader's view
 * shrinks from the front as ReadRaw takes bytes; the other reads all go through it, so the check
 * against the end sits in one place.
 */
#include "model/bytes.h"

#include <limits>

namespace pv {

namespace {

// Goes from the last byte down, so bytes 01 02 00 00 give 0x0201, or 513. The caller must supply
// at least size bytes.
uint64_t ReadLE(std::string_view bytes, int size)
{
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
  return value;
}

} // namespace

// Nothing is consumed on failure. The result points into the reader's source buffer, which must
// outlive it.
bool TByteReader::ReadRaw(size_t count, std::string_view& bytes)
{
  if (count > FBytes.size()) return false;
  bytes = FBytes.substr(0, count);
  FBytes.remove_prefix(count);
  return true;
}

bool TByteReader::ReadI32(int32_t& value)
{
  uint32_t raw;
  if (!ReadU32(raw)) return false;
  value = static_cast<int32_t>(raw);
  return true;
}

bool TByteReader::ReadU32(uint32_t& value)
{
  std::string_view raw;
  if (!ReadRaw(4, raw)) return false;
  value = static_cast<uint32_t>(ReadLE(raw, 4));
  return true;
}

bool TByteReader::ReadI64(int64_t& value)
{
  std::string_view raw;
  if (!ReadRaw(8, raw)) return false;
  value = static_cast<int64_t>(ReadLE(raw, 8));
  return true;
}

bool TByteReader::ReadString(std::string& value)
{
  int32_t length;
  std::string_view raw;
  // When the text is cut off, value is unchanged but the four length bytes are already consumed.
  if (!ReadI32(length) || length < 0 || !ReadRaw(static_cast<size_t>(length), raw)) return false;
  value.assign(raw);
  return true;
}

void TByteWriter::WriteString(std::string_view value)
{
  // Lengths are 32-bit in the format; nothing the program makes comes near that.
  WriteI32(static_cast<int32_t>(std::min<size_t>(value.size(), std::numeric_limits<int32_t>::max())));
  FBytes.append(value.substr(0, std::numeric_limits<int32_t>::max()));
}

void TByteWriter::WriteLE(uint64_t value, int size)
{
  for (int i = 0; i < size; ++i) FBytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

} // namespace pv
