// The recovery journal lies in the user's folder: any bytes must be refused or read without a
// crash or an oversized allocation. The input is tried as it is, and sealed with a valid header
// so that the fuzzer reaches the album records behind the checksum.
#include <cstdint>

#include "model/bytes.h"
#include "model/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)pv::ParseJournal(input);
  pv::TByteWriter sealed;
  sealed.WriteRaw("PVRJ");
  sealed.WriteU32(1);
  sealed.WriteU32(pv::JournalChecksum(input));
  sealed.WriteRaw(input);
  if (const auto journal = pv::ParseJournal(sealed.Bytes())) (void)pv::JournalBytes(*journal);
  return 0;
}
