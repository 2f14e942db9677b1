// Drive replies are outside input: the reply readers and the procedures that read mode pages,
// track information and configuration must stay within the bytes a drive sent.
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/aspiloader.h"
#include "device/mmcreplies.h"
#include "device/scsidevice.h"

using namespace pv;

namespace {

const uint8_t* Input = nullptr;
size_t InputSize = 0;

// Every command is answered with the next piece of the input: one length byte, then that
// many bytes (or what is left), copied into no more than the buffer the command gave.
uint32_t Answer(void* Request) {
  auto* header = static_cast<uint8_t*>(Request);
  if (header[0] != rcExecute) return header[1];
  auto& request = *static_cast<TCommandRequest*>(Request);
  if (InputSize == 0) {
    request.Block.Status = rsError;
    return rsError;
  }
  size_t length = std::min<size_t>(Input[0], InputSize - 1);
  const uint8_t* bytes = Input + 1;
  Input += 1 + length;
  InputSize -= 1 + length;
  if (request.Data && (request.Block.Flags & rfDataIn))
    std::memcpy(request.Data, bytes, std::min<size_t>(length, request.Block.DataLength));
  request.Block.Status = length % 7 == 3 ? rsError : rsComplete;
  if (request.Block.Status == rsError && length > 0) std::memcpy(request.Block.Sense, bytes, std::min<size_t>(length, 33));
  return request.Block.Status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The readers on the raw bytes, exactly as long as they are.
  std::vector<uint8_t> reply(data, data + size);
  for (const uint8_t page : {0x05, 0x2A, 0x30}) (void)LocateModePage(reply.data(), reply.size(), page);
  (void)CapabilityBits(reply.data(), reply.size());
  (void)ParseTrackInformation(reply.data(), reply.size());
  (void)DiscTypeOfProfile(CurrentProfile(reply.data(), reply.size()));

  // The procedures against a drive that answers with the input.
  Input = data;
  InputSize = size;
  ASPILoaded = true;
  SendRequestEntry = &Answer;
  TSCSIDevice device;
  device.Sleep = [](int32_t) {};
  device.HostAdapter = device.Target = device.Lun = 0;
  device.GetCapabilities();
  device.SetWriteParameters(false, true, dtCDR);
  CurrentDiscType = device.GetDiscType();
  (void)device.GetFreeBlocks();
  (void)device.WaitUnitReady(20000, 5000);
  uint32_t total = 0, free = 0;
  device.ReadBufferCapacity(total, free);
  ASPILoaded = false;
  SendRequestEntry = nullptr;
  CurrentDiscType = 0;
  return 0;
}
