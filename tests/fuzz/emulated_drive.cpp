// Commands from the host are outside input to the emulated recorder: any sequence of CDBs,
// directions and parameter data must be answered within the buffers given, never crash.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "emulator/emulateddrive.h"

using namespace pv;

namespace {

const std::string& DiscFile() {
  static const std::string file =
      (std::filesystem::temp_directory_path() / ("pv-fuzz-drive-" + std::to_string(::getpid()) + ".disc")).string();
  return file;
}

}  // namespace

// Each command: media/direction byte, CDB length byte, the CDB, a data length byte (in
// 512-byte units for writes), then the data-out bytes taken from the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  std::filesystem::remove(DiscFile());
  std::filesystem::remove(DiscFile() + ".state");
  const auto media = static_cast<TEmulatedMedia>(Data[0] % 5);
  TEmulatedDrive drive(media, DiscFile());
  uint64_t now = 0;
  drive.Clock = [&] { return now; };
  drive.TimeScale = 1;
  drive.Faults.CalibrationFails = Data[0] & 0x80;
  drive.Faults.Underrun = Data[0] & 0x40;
  if (Data[0] & 0x20) drive.Faults.RemoveMediumPercent = 50;
  drive.Faults.NoBackgroundFormat = Data[0] & 0x10;
  size_t at = 1;
  while (at + 2 <= Size) {
    const uint8_t control = Data[at++];
    const uint8_t wanted = Data[at++] % 17;
    const uint8_t cdbLength = uint8_t(std::min<size_t>(wanted, Size - at));
    uint8_t cdb[16] = {};
    std::memcpy(cdb, Data + at, cdbLength);
    at += cdbLength;
    const auto direction = static_cast<TDataDirection>(control % 3);
    const uint32_t length = at < Size ? uint32_t(Data[at++]) * 512 : 0;
    std::vector<uint8_t> buffer(length);
    if (direction == TDataDirection::Out) {
      const size_t given = std::min<size_t>(length, Size - at);
      if (given != 0) std::memcpy(buffer.data(), Data + at, given);
      at += given;
    }
    uint8_t sense[32];
    uint8_t senseLength = uint8_t(control >> 3);
    drive.Execute(cdb, cdbLength, direction, buffer.empty() ? nullptr : buffer.data(), length, sense, senseLength);
    now += uint64_t(control) * 100;
    if (control == 0xFF) drive.OpenTray();
    if (control == 0xFE) drive.CloseTray();
  }
  std::filesystem::remove(DiscFile());
  std::filesystem::remove(DiscFile() + ".state");
  return 0;
}
