#pragma once
// Little-endian readers and writers for the album formats. The reader never reads or
// allocates past the bytes it was given: every read checks what is left first.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pv {

class TByteReader {
public:
  explicit TByteReader(std::string_view bytes) : FBytes(bytes) {}

  size_t Left() const { return FBytes.size(); }
  bool ReadI32(int32_t& value);
  bool ReadU32(uint32_t& value);
  bool ReadI64(int64_t& value);
  bool ReadRaw(size_t count, std::string_view& bytes);
  // A 32-bit length, then that many bytes; fails on a negative length or one past the end.
  bool ReadString(std::string& value);

private:
  std::string_view FBytes;
};

class TByteWriter {
public:
  void WriteI32(int32_t value) { WriteLE(static_cast<uint32_t>(value), 4); }
  void WriteU32(uint32_t value) { WriteLE(value, 4); }
  void WriteI64(int64_t value) { WriteLE(static_cast<uint64_t>(value), 8); }
  void WriteRaw(std::string_view bytes) { FBytes.append(bytes); }
  void WriteString(std::string_view value);

  const std::string& Bytes() const { return FBytes; }
  // For a large record: room for all of it at once, and its bytes without a copy.
  void Reserve(size_t size) { FBytes.reserve(size); }
  std::string Take() { return std::move(FBytes); }

private:
  void WriteLE(uint64_t value, int size);
  std::string FBytes;
};

} // namespace pv
