/*
 * Checks the command blocks a SCSI optical drive class builds, and how it reads the replies, with
 * no hardware involved. Device sends each request through a recording transport, which stores it
 * and passes it to a static Answer callback. The fixture points that callback at a map from
 * operation code to scripted answer, so a test fills the map, calls Device, then compares return
 * values, Device fields and recorded requests. Records and Answer are static and shared, so tests
 * that examine one call at a time clear Records first. The later tests cover the decisions built
 * on several commands: capabilities, write parameters, disc type, free space and waiting for
 * readiness.
 */
#include <gtest/gtest.h>

#include <map>

#include "device/completionevent.h"
#include "device/scsidevice.h"
#include "transport_fakes.h"

namespace pv {

namespace {

using TAnswer = std::function<void(TCommandRequest&)>;

void Complete(TCommandRequest& Request) { Request.Block.Status = rsComplete; }

// Completes a data-in command with the given reply bytes.
TAnswer Reply(std::vector<uint8_t> Bytes) {
  // The bytes are captured by value, so the answer stays usable after the caller's vector is gone
  // and can serve repeated commands.
  return [Bytes](TCommandRequest& request) {
    // The copy stops at the shorter of reply and request length. A short reply therefore leaves
    // the tail of the caller's buffer as it was, and a long one cannot run past it.
    std::memcpy(request.Data, Bytes.data(), std::min<size_t>(Bytes.size(), request.Block.DataLength));
    request.Block.Status = rsComplete;
  };
}

TAnswer Refuse(uint8_t Key, uint8_t ASC, uint8_t ASCQ) {
  return [=](TCommandRequest& request) { CheckCondition(request, Key, ASC, ASCQ); };
}

// A drive scripted by operation code; unknown operations are refused.
class Mmc : public ::testing::Test {
 protected:
  // Declared ahead of Device, so it is constructed first and destroyed after it.
  TRecordingTransport Transport;
  TSCSIDevice Device;
  std::map<uint8_t, TAnswer> Answers;
  int Sleeps = 0;

  void SetUp() override {
    Device.HostAdapter = Device.Target = Device.Lun = 0;
    // Waiting is only counted, never done, so the polling tests finish at once and can assert on
    // the number of pauses.
    Device.Sleep = [this](int32_t) { ++Sleeps; };
    TRecordingTransport::Answer = [this](TCommandRequest& request) {
      // The map is searched when a command arrives, not when SetUp runs, so a test may change
      // Answers between two calls. Key 05h with code 20h is the standard SCSI refusal for an
      // unsupported operation code.
      const auto found = Answers.find(request.Block.CDB[0]);
      if (found == Answers.end()) return CheckCondition(request, 0x05, 0x20, 0x00);
      found->second(request);
    };
  }

  std::vector<uint8_t> Opcodes() const {
    std::vector<uint8_t> codes;
    for (const auto& record : TRecordingTransport::Records) codes.push_back(record.Block.CDB[0]);
    return codes;
  }
  // Searches backwards, so with repeated commands the most recent one is found; null means the
  // operation code was never sent. The pointer refers into Records and must not be used after
  // Records is cleared or grows.
  const TRecordingTransport::TRecord* Last(uint8_t Opcode) const {
    const auto& records = TRecordingTransport::Records;
    for (auto it = records.rbegin(); it != records.rend(); ++it)
      if (it->Block.CDB[0] == Opcode) return &*it;
    return nullptr;
  }
};

TEST_F(Mmc, CommandBlocks) {
  // Sized for the largest transfer in the table, the 31 blocks of 2048 bytes that Write10 sends.
  std::vector<uint8_t> storage(31 * 2048);
  uint8_t* const buffer = storage.data();
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so these fields mean 5 December 2026,
  // 09:07:03. The single-digit values make the zero padding visible in the text checked at the
  // end.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 7;
  when.tm_sec = 3;
  uint32_t total = 0, free = 0;
  // One row per command: the call to make, the exact command block, the request flags, the data
  // length and the time limit expected to reach WaitCompletion.
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    std::vector<uint8_t> CDB;
    uint8_t Flags;
    uint32_t DataLength;
    int32_t Wait;
  };
  // The lambdas refer to the locals above, so the table must not outlive them. Some values are
  // derived: the last argument of ModeSense10 set to true adds 80h to the page code, turning 2Ah
  // into AAh. SetCDSpeed multiplies by 177, so 4x is 708 (02C4h) and 16x is 2832 (0B10h), while 0
  // becomes FFFFh. TestUnitReady is given 5000 but has to wait with a limit of 10000.
  const TCase cases[] = {
      {"TestUnitReady", [&] { Device.TestUnitReady(5000); }, {0x00, 0, 0, 0, 0, 0}, 0x40, 0, 10000},
      {"RewindUnit", [&] { Device.RewindUnit(); }, {0x01, 0, 0, 0, 0, 0}, 0x40, 0, 10000},
      {"Inquiry", [&] { Device.Inquiry(); }, {0x12, 0, 0, 0, 128, 0}, 0x48, 128, 10000},
      {"RequestSense", [&] { Device.RequestSense(buffer, 40); }, {0x03, 0, 0, 0, 40, 0}, 0x48, 40, 10000},
      {"Prevent", [&] { Device.PreventAllowRemoval(false); }, {0x1E, 0, 0, 0, 1, 0}, 0x40, 0, 10000},
      {"Allow", [&] { Device.PreventAllowRemoval(true); }, {0x1E, 0, 0, 0, 0, 0}, 0x40, 0, 10000},
      {"Eject", [&] { Device.LoadEjectMedium(true); }, {0x1B, 0, 0, 0, 2, 0}, 0x40, 0, 20000},
      {"Load", [&] { Device.LoadEjectMedium(false); }, {0x1B, 0, 0, 0, 3, 0}, 0x40, 0, 20000},
      {"ModeSense10", [&] { Device.ModeSense10(0x2A, buffer, 255, 128, true); },
       {0x5A, 0, 0xAA, 0, 0, 0, 0, 0x00, 0x80, 0}, 0x48, 128, 20000},
      {"ModeSense10 current", [&] { Device.ModeSense10(0x05, buffer, 511, 512, false); },
       {0x5A, 0, 0x05, 0, 0, 0, 0, 0x02, 0x00, 0}, 0x48, 512, 20000},
      {"ModeSelect10", [&] { Device.ModeSelect10(buffer, 60); },
       {0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, 0x50, 60, 10000},
      {"GetConfiguration", [&] { Device.GetConfiguration(2, 0x0123, 114, buffer); },
       {0x46, 2, 0, 0x23, 0, 0, 0, 0, 114, 0}, 0x48, 114, 10000},
      {"SetStreaming", [&] { Device.SetStreaming(buffer, 28); },
       {0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}, 0x50, 28, 10000},
      {"SendDVDStructure", [&] { Device.SendDVDStructure(0x0F, buffer, 22); },
       {0xBF, 0, 0, 0, 0, 0, 0, 0x0F, 0, 22, 0, 0}, 0x50, 22, 10000},
      {"SendOPCInformation", [&] { Device.SendOPCInformation(); },
       {0x54, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0x40, 0, 150000},
      {"CloseSession", [&] { Device.CloseTrackSession(false, true); },
       {0x5B, 1, 2, 0, 0, 0, 0, 0, 0, 0}, 0x40, 0, 180000},
      {"CloseTrack", [&] { Device.CloseTrackSession(true, false); },
       {0x5B, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0x40, 0, 180000},
      {"ReserveTrack", [&] { Device.ReserveTrack(0x01020304); },
       {0x53, 0, 0, 0, 0, 1, 2, 3, 4, 0}, 0x48, 8, 10000},
      {"Write10", [&] { Device.Write10(0x00A1B2C3, 31, 0x50, 31 * 2048, buffer); },
       {0x2A, 0, 0x00, 0xA1, 0xB2, 0xC3, 0, 0, 31, 0}, 0x50, 31 * 2048, 120000},
      {"SynchronizeCache", [&] { Device.SynchronizeCache(300000, false); },
       {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x40, 0, 300000},
      {"SynchronizeCache immed", [&] { Device.SynchronizeCache(1800000, true); },
       {0x35, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 0x40, 0, 1800000},
      {"SetCDSpeed max", [&] { Device.SetCDSpeed(0, 0); },
       {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, 0x40, 0, 10000},
      {"SetCDSpeed 4x/16x", [&] { Device.SetCDSpeed(4, 16); },
       {0xBB, 0, 0x02, 0xC4, 0x0B, 0x10, 0, 0, 0, 0, 0, 0}, 0x40, 0, 10000},
      {"ReadBufferCapacity", [&] { Device.ReadBufferCapacity(total, free); },
       {0x5C, 0, 0, 0, 0, 0, 0, 0, 32, 0}, 0x48, 32, 10000},
      {"ReadTrackInformation", [&] { Device.ReadTrackInformation(0xFF); },
       {0x52, 1, 0, 0, 0, 0xFF, 0, 0, 38, 0}, 0x48, 38, 60000},
      {"RefreshDiscInformation", [&] { Device.RefreshDiscInformation(); },
       {0x51, 0, 0, 0, 0, 0, 0, 0, 56, 0}, 0x48, 56, 10000},
      {"ReadTOC ATIP", [&] { Device.ReadTOC(4, buffer, 0, true, 0, 26); },
       {0x43, 2, 4, 0, 0, 0, 0, 0, 26, 0}, 0x48, 26, 10000},
      {"ReadTOC session", [&] { Device.ReadTOC(1, buffer, 0x40, false, 3, 4); },
       {0x43, 0, 1, 0, 0, 0, 3, 0, 4, 0x40}, 0x48, 4, 10000},
      {"SendTimeStamp", [&] { Device.SendTimeStamp(when); },
       {0xBF, 0, 0, 0, 0, 0, 0, 0x0F, 0, 22, 0, 0}, 0x50, 22, 10000},
  };
  // Leave every command pending so that the wait limit shows.
  TRecordingTransport::Answer = nullptr;
  std::vector<int32_t> waits;
  // Returning false reports that the command did not finish in time. Only the limit is of interest
  // here, so the calls' own results are ignored.
  Device.WaitCompletion = [&](TCompletionEvent&, int32_t Ms) {
    waits.push_back(Ms);
    return false;
  };
  for (const TCase& c : cases) {
    // Both lists are emptied for each row because the checks below expect exactly one request and
    // one wait per call.
    TRecordingTransport::Records.clear();
    waits.clear();
    c.Run();
    // An assertion that ends the test, since the next line reads the first record.
    ASSERT_EQ(TRecordingTransport::Records.size(), 1u) << c.Name;
    const TCommandBlock& sent = TRecordingTransport::Records[0].Block;
    EXPECT_EQ(std::vector<uint8_t>(sent.CDB, sent.CDB + sent.CDBLength), c.CDB) << c.Name;
    // Bytes beyond the command's own length must be zero up to the full 16, so nothing left over
    // can reach the drive.
    EXPECT_TRUE(std::all_of(sent.CDB + sent.CDBLength, sent.CDB + 16, [](uint8_t b) { return b == 0; })) << c.Name;
    EXPECT_EQ(sent.Flags, c.Flags) << c.Name;
    EXPECT_EQ(sent.DataLength, c.DataLength) << c.Name;
    EXPECT_EQ(sent.SenseLength, 32) << c.Name;
    EXPECT_EQ(waits, std::vector<int32_t>{c.Wait}) << c.Name;
  }
  // Records still holds the request of the last row, so SendTimeStamp has to stay at the end of
  // the table. Its 22 bytes are an 8-byte header and 14 digits; the length field says 14h, which
  // is 20, because it leaves out its own two bytes.
  const auto& stamp = TRecordingTransport::Records[0].Data;
  EXPECT_EQ(std::vector<uint8_t>(stamp.begin(), stamp.begin() + 8), (std::vector<uint8_t>{0, 0x14, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::string(stamp.begin() + 8, stamp.end()), "20261205090703");
}

TEST_F(Mmc, Write10Outcome) {
  uint8_t block[2048] = {};
  Answers[0x2A] = Complete;
  EXPECT_TRUE(Device.Write10(0, 1, 0x50, sizeof block, block));
  // Key 03h is a medium error, so the command reaches the drive and fails there, unlike the
  // adapter case below, where nothing is sent.
  Answers[0x2A] = Refuse(0x03, 0x0C, 0x00);
  EXPECT_FALSE(Device.Write10(0, 1, 0x50, sizeof block, block));
  // Nothing sent is no success, although the request's status stays pending.
  Device.HostAdapter = 254;
  EXPECT_FALSE(Device.Write10(0, 1, 0x50, sizeof block, block));
}

TEST_F(Mmc, WriteSpeedAssignmentSendsSetCDSpeedAndKeepsTheValue) {
  Device.ReadSpeed = 8;
  Device.SetWriteSpeed(24);
  EXPECT_EQ(Device.WriteSpeed(), 24);  // stored although the drive refused
  // Answers is empty in this test, so the fixture refuses the command, yet it must have been sent.
  // Bytes 2 and 3 carry the read speed, 8 * 177 = 1416, and bytes 4 and 5 the write speed, 24 *
  // 177 = 4248. Changing one speed thus resends the other.
  const auto* sent = Last(0xBB);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(GetBE16(sent->Block.CDB + 2), 8 * 177);
  EXPECT_EQ(GetBE16(sent->Block.CDB + 4), 24 * 177);
}

TEST_F(Mmc, ReadTrackInformationInHostOrder) {
  // 38 bytes is the length ReadTrackInformation requests. Multi-byte fields are big-endian in the
  // reply, and 11223344h would expose a wrong byte order at once.
  std::vector<uint8_t> reply(38);
  PutBE16(&reply[0], 34);
  reply[2] = 1;
  reply[6] = 0x40;
  PutBE32(&reply[8], 0x11223344);
  PutBE32(&reply[12], 0x00000096);
  PutBE32(&reply[16], 359849);
  PutBE32(&reply[24], 359999);
  Answers[0x52] = Reply(reply);
  ASSERT_TRUE(Device.ReadTrackInformation(1));
  EXPECT_EQ(Device.TrackInfo.DataLength, 34);
  EXPECT_EQ(Device.TrackInfo.TrackStartAddress, 0x11223344u);
  EXPECT_EQ(Device.TrackInfo.NextWritableAddress, 150u);
  EXPECT_EQ(Device.TrackInfo.FreeBlocks, 359849u);
  EXPECT_EQ(Device.TrackInfo.TrackSize, 359999u);
  EXPECT_EQ(Device.TrackInfo.DataFlags, 0x40);
  // A refusal must also wipe the earlier result, so that the free block count of a previous track
  // is not taken for the current one.
  Answers[0x52] = Refuse(0x05, 0x24, 0x00);
  EXPECT_FALSE(Device.ReadTrackInformation(1));
  EXPECT_EQ(Device.TrackInfo.FreeBlocks, 0u);
}

TEST_F(Mmc, ReadBufferCapacity) {
  // The total sits at bytes 4 to 7 and the free part at bytes 8 to 11. Both must arrive in the
  // output arguments and in the Device fields.
  std::vector<uint8_t> reply(32);
  PutBE32(&reply[4], 2097152);
  PutBE32(&reply[8], 1048576);
  Answers[0x5C] = Reply(reply);
  uint32_t total = 0, free = 0;
  ASSERT_TRUE(Device.ReadBufferCapacity(total, free));
  EXPECT_EQ(total, 2097152u);
  EXPECT_EQ(free, 1048576u);
  EXPECT_EQ(Device.DeviceBufferSize, 2097152u);
  EXPECT_EQ(Device.DeviceFreeBufferSize, 1048576u);
}

// A MODE SENSE (10) reply with Page placed at Offset.
std::vector<uint8_t> ModeReply(const std::vector<uint8_t>& Page, size_t Offset = 8) {
  // Offset moves the page away from its usual place after the 8-byte header. At 16 the block
  // descriptor length in bytes 6 and 7 stays zero, and at 7 the page code itself falls into byte
  // 7, so Device cannot locate the page from that field.
  std::vector<uint8_t> reply(Offset + Page.size());
  std::copy(Page.begin(), Page.end(), reply.begin() + Offset);
  // The length leaves out its own two bytes: a 30-byte page at offset 8 makes a 38-byte reply with
  // a length of 36.
  PutBE16(&reply[0], uint16_t(reply.size() - 2));
  return reply;
}

// Builds a 30-byte page 2Ah; its length byte 1Ch is 28, the bytes after the first two. Speeds are
// raw values rather than multiples of 1x, and the buffer size is fixed at 2048. Fields not set
// here stay zero.
std::vector<uint8_t> CapabilitiesPage(uint8_t Read, uint8_t Write, uint8_t Features, uint16_t MaxRead,
                                      uint16_t MaxWrite, uint16_t CurrentWrite) {
  std::vector<uint8_t> page(30);
  page[0] = 0x2A;
  page[1] = 0x1C;
  page[2] = Read;
  page[3] = Write;
  page[4] = Features;
  PutBE16(&page[8], MaxRead);
  PutBE16(&page[12], 2048);
  PutBE16(&page[18], MaxWrite);
  PutBE16(&page[20], CurrentWrite);
  return page;
}

TEST_F(Mmc, CapabilitiesBitsSpeedsAndBuffer) {
  Answers[0x5A] = [](TCommandRequest& r) {
    // The mask drops the two page control bits, so page 2Ah is answered whichever set of values is
    // requested. Other pages are refused, which must not make GetCapabilities fail.
    if ((r.Block.CDB[2] & 0x3F) != 0x2A) return CheckCondition(r, 0x05, 0x24, 0x00);
    Reply(ModeReply(CapabilitiesPage(0x3F, 0x37, 0x80, 7056, 8380, 7056), 16))(r);
  };
  ASSERT_TRUE(Device.GetCapabilities());
  // Read 3Fh sets six read flags. Write 37h lacks bit 08h and gives the five write flags, and
  // Features 80h gives underrun protection.
  EXPECT_EQ(Device.Capabilities, capReadCDR | capReadCDRW | capMethod2 | capReadDVDROM | capReadDVDR |
                                     capReadDVDRAM | capWriteCDR | capWriteCDRW | capTestWrite | capWriteDVDR |
                                     capWriteDVDRAM | capUnderrunProtection);
  EXPECT_EQ(Device.DeviceMaxReadSpeed, 40);
  EXPECT_EQ(Device.DeviceMaxWriteSpeed, 47);  // 8380 / 176.46
  EXPECT_EQ(Device.DeviceBufferSize, 2048u);
  EXPECT_EQ(Device.CapabilitiesPage[0], 0x2A);
  EXPECT_EQ(Device.GetCurrentWriteSpeed(), 1);  // a DVD-RAM writer counts as 1x

  // Write 17h is 37h without bit 20h, the DVD-RAM writer bit, so the current speed field now
  // counts: 7056 gives 40x.
  Answers[0x5A] = Reply(ModeReply(CapabilitiesPage(0x3F, 0x17, 0x00, 7056, 8380, 7056)));
  EXPECT_EQ(Device.GetCurrentWriteSpeed(), 40);
}

TEST_F(Mmc, CapabilitiesOfADVDRAMWriterWithoutCDSpeeds) {
  Answers[0x5A] = [](TCommandRequest& r) {
    // Features is 00h in the page below, so the underrun flag expected in this test can come only
    // from the drive answering page 30h.
    if ((r.Block.CDB[2] & 0x3F) == 0x30) return Reply(ModeReply({0x30, 0x02, 0, 0}))(r);
    Reply(ModeReply(CapabilitiesPage(0x01, 0x20, 0x00, 0, 0, 0), 7))(r);
  };
  ASSERT_TRUE(Device.GetCapabilities());
  EXPECT_EQ(Device.DeviceMaxWriteSpeed, 1);
  EXPECT_EQ(Device.DeviceMaxReadSpeed, 1);
  EXPECT_EQ(Device.Capabilities, capReadCDR | capWriteDVDRAM | capUnderrunProtection);  // vendor page 30h
  // The drive reported zero here. The stored page is patched to 177, the raw value for 1x, in line
  // with the speeds of 1 above.
  EXPECT_EQ(GetBE16(&Device.CapabilitiesPage[20]), 177);
}

// A drive simulates a write only on CD and DVD-R/-RW media, and only when it says it can; anywhere
// else a "test" would really write.
TEST_F(Mmc, TestWriteOnlyWhereTheDriveSimulates) {
  const std::pair<TDiscType, bool> media[] = {{dtCDR, true},     {dtCDRW, true},       {dtDDCDR, true},   {dtDDCDRW, true},
                                              {dtDVDR, true},    {dtDVDRW, true},      {dtDVDRWSeq, true}, {dtDVDPlusRW, false},
                                              {dtDVDRAM, false}, {dtCDROM, false},     {dtUndetermined, false}};
  for (const auto& [type, simulates] : media) {
    Device.Capabilities = capWriteCDR | capWriteDVDR | capTestWrite;
    EXPECT_EQ(Device.CanTestWrite(type), simulates) << DiscTypeName(type);
    // The same media without the test write flag: the disc type alone must not be enough.
    Device.Capabilities = capWriteCDR | capWriteDVDR;
    EXPECT_FALSE(Device.CanTestWrite(type)) << DiscTypeName(type);
  }
}

TEST_F(Mmc, CapabilitiesKeepTheFirstPassWhenTheSecondFails) {
  Answers[0x5A] = [](TCommandRequest& r) {
    // Only page 2Ah with control bits 80h is answered. The other tests show that refusing page 30h
    // does no harm, so the failure comes from asking for page 2Ah with different control bits.
    // Flags and maximum speed from the answered request must survive, while the current speed
    // reads 0.
    if (r.Block.CDB[2] != 0xAA) return CheckCondition(r, 0x05, 0x24, 0x00);
    Reply(ModeReply(CapabilitiesPage(0x03, 0x03, 0x00, 7056, 7056, 7056)))(r);
  };
  EXPECT_FALSE(Device.GetCapabilities());
  EXPECT_EQ(Device.Capabilities, capReadCDR | capReadCDRW | capWriteCDR | capWriteCDRW);
  EXPECT_EQ(Device.DeviceMaxWriteSpeed, 40);
  EXPECT_EQ(Device.GetCurrentWriteSpeed(), 0);
}

TEST_F(Mmc, SpeedConversions) {
  // Dividing by 176.46 gives about 39.99 for 7056 and 47.49 for 8380, so cutting off the fraction
  // would turn 40x into 39x.
  EXPECT_EQ(SpeedToX(7056), 40);
  EXPECT_EQ(SpeedToX(8380), 47);
  EXPECT_EQ(SpeedToX(0), 0);
  EXPECT_EQ(SpeedFieldOfX(0), 0xFFFF);
  EXPECT_EQ(SpeedFieldOfX(4), 708);
  EXPECT_EQ(SpeedFieldOfX(16), 2832);
  // 1000 * 177 is 177000, too large for the 16-bit field, so the result is FFFFh instead of a
  // wrapped value. Zero gives the same FFFFh.
  EXPECT_EQ(SpeedFieldOfX(1000), 0xFFFF);
}

// One row of inputs for SetWriteParameters with the page bytes 2 to 4 it must send. TestWrite,
// Underrun and DiscType are arguments; Finalize, Capabilities and the two quirk flags are set on
// Device beforehand.
struct TWriteCase {
  const char* Name;
  uint16_t DiscType;
  bool TestWrite, Underrun, Finalize;
  uint16_t Capabilities;
  bool LinkSize, DvdRw;
  uint8_t Byte2, Byte3, Byte4;
};

TEST_F(Mmc, WriteParametersPage) {
  const uint16_t all = capUnderrunProtection | capTestWrite;
  // In byte 2, 40h is underrun protection, 10h test write and 20h the link size quirk; in byte 3,
  // C0h leaves a CD open for more sessions. CD needs the capability for 40h, DVD-R gets it
  // without. A CD test write drops C0h, except on a DvdRwQuirk drive, which also gets 40h when
  // underrun protection was not requested. The link size bit is not applied to DVD-RW.
  const TWriteCase cases[] = {
      {"CD, finalize", dtCDR, false, true, true, all, false, false, 0x41, 0x04, 0x08},
      {"CD, multi-session", dtCDR, false, true, false, all, false, false, 0x41, 0xC4, 0x08},
      {"CD, test write keeps single session", dtCDR, true, true, false, all, false, false, 0x51, 0x04, 0x08},
      {"CD, no BUFE without capability", dtCDRW, false, true, true, capTestWrite, false, false, 0x01, 0x04, 0x08},
      {"CD, no test write without capability", dtCDR, true, false, true, 0, false, false, 0x01, 0x04, 0x08},
      {"CD, link size quirk", dtCDR, false, false, true, all, true, false, 0x21, 0x04, 0x08},
      {"DVD-R, underrun", dtDVDR, false, true, true, 0, false, false, 0x42, 0x05, 0x08},
      {"DVD-RW, no underrun", dtDVDRW, false, false, false, all, true, false, 0x02, 0x05, 0x08},
      {"DVD-RW seq, test write", dtDVDRWSeq, true, true, true, all, false, false, 0x52, 0x05, 0x08},
      {"quirk drive, CD, test write, no finalize", dtCDR, true, true, false, all, false, true, 0x51, 0xC4, 0x08},
      {"quirk drive, CD, finalize", dtCDR, false, false, true, all, false, true, 0x41, 0x04, 0x08},
      {"DVD+RW", dtDVDPlusRW, false, true, true, all, false, false, 0x41, 0x04, 0x08},
  };
  std::vector<uint8_t> page(52);
  page[0] = 0x05;
  page[1] = 0x32;
  // Bytes 2 to 4 start with all bits set, so a bit that is merged instead of replaced would show
  // in the result. From byte 5 on, each byte holds its own index, which reveals whether it was
  // kept, cleared or moved.
  page[2] = 0xFF;
  page[3] = 0xFF;
  page[4] = 0xFF;
  for (int i = 5; i < 52; ++i) page[i] = uint8_t(i);
  Answers[0x5A] = Reply(ModeReply(page));
  Answers[0x55] = Complete;
  for (const TWriteCase& c : cases) {
    TRecordingTransport::Records.clear();
    Device.Capabilities = c.Capabilities;
    Device.LinkSizeQuirk = c.LinkSize;
    Device.DvdRwQuirk = c.DvdRw;
    Device.FinalizeDisc = c.Finalize;
    ASSERT_TRUE(Device.SetWriteParameters(c.TestWrite, c.Underrun, c.DiscType)) << c.Name;
    const auto* select = Last(0x55);
    ASSERT_NE(select, nullptr) << c.Name;
    const std::vector<uint8_t>& list = select->Data;
    // 8 header bytes and the 52-byte page.
    ASSERT_EQ(list.size(), 60u);
    // The header read from the drive carried a length of 58; it has to be zeroed before the list
    // goes back.
    EXPECT_EQ(std::vector<uint8_t>(list.begin(), list.begin() + 8), std::vector<uint8_t>(8, 0));
    const uint8_t* sent = list.data() + 8;
    EXPECT_EQ(sent[0], 0x05);
    EXPECT_EQ(sent[1], 0x32);
    EXPECT_EQ(sent[2], c.Byte2) << c.Name;
    EXPECT_EQ(sent[3], c.Byte3) << c.Name;
    EXPECT_EQ(sent[4], c.Byte4) << c.Name;
    // Bytes 5 to 13 are cleared and bytes 14 to 51 return as the drive gave them, so only the
    // front of the page is rebuilt.
    EXPECT_TRUE(std::all_of(sent + 5, sent + 14, [](uint8_t b) { return b == 0; })) << c.Name;
    for (int i = 14; i < 52; ++i) EXPECT_EQ(sent[i], i) << c.Name;
    EXPECT_EQ(Device.WriteParametersPage[2], c.Byte2);
  }
}

TEST_F(Mmc, WriteParametersForDVDRAMSendNothingAndFailWithoutPage) {
  // DVD-RAM has no write parameters to set here, so the call succeeds without a single command.
  // For CD-R the page must be read first; that is refused, so the call fails and no MODE SELECT
  // follows.
  EXPECT_TRUE(Device.SetWriteParameters(false, true, dtDVDRAM));
  EXPECT_TRUE(TRecordingTransport::Records.empty());
  EXPECT_FALSE(Device.SetWriteParameters(false, true, dtCDR));
  EXPECT_EQ(Last(0x55), nullptr);
}

// Only the 8-byte header of a GET CONFIGURATION reply, whose last two bytes name the current
// profile.
std::vector<uint8_t> Configuration(uint16_t Profile) {
  std::vector<uint8_t> reply(8);
  PutBE16(&reply[6], Profile);
  return reply;
}

TEST_F(Mmc, DiscTypeFromProfile) {
  const std::pair<uint16_t, TDiscType> cases[] = {
      {0x0008, dtCDROM}, {0x0009, dtCDR},      {0x000A, dtCDRW},    {0x0010, dtDVDROM},
      {0x0011, dtDVDR},  {0x0012, dtDVDRAM},   {0x0013, dtDVDRW},   {0x0014, dtDVDRW},
      {0x001A, dtDVDPlusRW}, {0x0020, dtDDCDROM}, {0x0021, dtDDCDR}, {0x0022, dtDDCDRW},
  };
  // Profiles 0013h and 0014h both give dtDVDRW, so dtDVDRWSeq is not a result of this table; it
  // merely shares the display name checked below.
  for (const auto& [profile, type] : cases) {
    Answers[0x46] = Reply(Configuration(profile));
    EXPECT_EQ(Device.GetDiscType(), type) << profile;
  }
  EXPECT_EQ(DiscTypeNames[dtDVDRWSeq], "DVD-RW");
}

TEST_F(Mmc, DiscTypeFallbacks) {
  struct TCase {
    const char* Name;
    std::map<uint8_t, TAnswer> Answers;
    TDiscType Type;
  };
  // Byte 6 of the ATIP reply tells the discs apart: 80h for CD-R, C0h for CD-RW and 40h for a
  // pressed disc. In the disc information, bit 10h of byte 2 marks an erasable disc.
  std::vector<uint8_t> atipR(26), atipRW(26), atipROM(26), discRW(34), discR(34);
  atipR[6] = 0x80;
  atipRW[6] = 0xC0;
  atipROM[6] = 0x40;
  discRW[2] = 0x10;
  const TCase cases[] = {
      {"unknown profile, ATIP CD-R", {{0x46, Reply(Configuration(0x0002))}, {0x43, Reply(atipR)}}, dtCDR},
      {"ATIP CD-RW", {{0x43, Reply(atipRW)}}, dtCDRW},
      {"ATIP pressed", {{0x43, Reply(atipROM)}}, dtCDROM},
      {"disc information erasable", {{0x51, Reply(discRW)}}, dtCDRW},
      {"disc information", {{0x51, Reply(discR)}}, dtCDR},
      {"only ready", {{0x00, Complete}}, dtCDROM},
      {"nothing answers", {}, dtUndetermined},
  };
  for (const TCase& c : cases) {
    // The whole map is replaced, so no answer of an earlier row remains. Operations a row does not
    // list are refused, which shows that each source is enough when the others give nothing.
    Answers = c.Answers;
    EXPECT_EQ(Device.GetDiscType(), c.Type) << c.Name;
  }
}

TEST_F(Mmc, FreeBlocksOnBlankCDAndDVD) {
  std::vector<uint8_t> track(38);
  PutBE32(&track[16], 359849);
  Answers[0x52] = Reply(track);
  // Just the first two bytes of the page are supplied. That is enough, because the check below
  // looks only at byte 3, which SetWriteParameters builds itself.
  Answers[0x5A] = Reply(ModeReply(std::vector<uint8_t>{0x05, 0x32}));
  Answers[0x55] = Complete;
  // A blank CD is queried with track number FFh, a DVD-R with track 1.
  for (const auto& [profile, expectedTrack] : {std::pair{uint16_t(0x0009), 0xFF}, std::pair{uint16_t(0x0011), 1}}) {
    Answers[0x46] = Reply(Configuration(profile));
    TRecordingTransport::Records.clear();
    Device.FinalizeDisc = false;
    EXPECT_EQ(Device.GetFreeBlocks(), 359849u);
    // GetFreeBlocks must leave the caller's setting alone, even though the parameters it sends
    // have the C0h bits clear, as if finalizing were on.
    EXPECT_FALSE(Device.FinalizeDisc);
    const auto* sent = Last(0x52);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->Block.CDB[5], expectedTrack) << profile;
    // Free space is asked for the write parameters of a finalized disc.
    const auto* select = Last(0x55);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->Data[8 + 3] & 0xC0, 0);
  }
}

TEST_F(Mmc, FreeBlocksFallBackToTheTrackAfterTheLastSession) {
  // The last byte of this reply is 2, the last session, so the fallback must ask for track 3. MODE
  // SENSE is not scripted, so failing to set write parameters must not stop the query.
  std::vector<uint8_t> track(38), toc = {0, 10, 1, 2};
  PutBE32(&track[16], 1000);
  Answers[0x46] = Reply(Configuration(0x0009));
  Answers[0x43] = Reply(toc);
  Answers[0x52] = [&](TCommandRequest& r) {
    if (r.Block.CDB[5] == 0xFF) return CheckCondition(r, 0x05, 0x24, 0x00);
    Reply(track)(r);
  };
  EXPECT_EQ(Device.GetFreeBlocks(), 1000u);
  EXPECT_EQ(Last(0x52)->Block.CDB[5], 3);
  // With the fallback refused too, the answer is 0 rather than the 1000 found before.
  Answers[0x52] = Refuse(0x05, 0x24, 0x00);
  EXPECT_EQ(Device.GetFreeBlocks(), 0u);
}

TEST_F(Mmc, WaitUnitReadyBudget) {
  // 02h/04h/01h means the drive is still becoming ready, which makes polling worthwhile. It never
  // gets there, so the limit has to end the loop, after three pauses.
  Answers[0x00] = Refuse(0x02, 0x04, 0x01);
  Answers[0x51] = Refuse(0x02, 0x04, 0x01);
  EXPECT_FALSE(Device.WaitUnitReady(10000, 5000));
  EXPECT_EQ(Sleeps, 3);

  Sleeps = 0;
  Answers[0x00] = Complete;
  Answers[0x51] = Reply(std::vector<uint8_t>(34));
  EXPECT_TRUE(Device.WaitUnitReady(10000, 5000));
  // A drive that is ready at once still costs one pause.
  EXPECT_EQ(Sleeps, 1);
}

TEST_F(Mmc, WaitUnitReadyOnDVDRAMPollsRequestSense) {
  // This variable lives outside the fixture, so a new fixture does not reset it. It has to be set
  // back to 0 at the end, or later tests would run as if a DVD-RAM were loaded.
  CurrentDiscType = dtDVDRAM;
  int senses = 0;
  Answers[0x00] = Complete;
  Answers[0x03] = [&](TCommandRequest& r) {
    std::vector<uint8_t> sense(18);
    // The first two replies have the top bit of byte 0 set and the third has it clear, which ends
    // the wait; hence exactly three requests.
    sense[0] = ++senses < 3 ? 0xF0 : 0x70;
    Reply(sense)(r);
  };
  EXPECT_TRUE(Device.WaitUnitReady(100000, 1000));
  EXPECT_EQ(senses, 3);
  EXPECT_EQ(Opcodes()[0], 0x00);  // no disc information polling on DVD-RAM
  CurrentDiscType = 0;
}

TEST_F(Mmc, WaitUnitReadyOnQuirkDriveWaitsForTestUnitReadyFirst) {
  Device.DvdRwQuirk = true;
  int polls = 0;
  Answers[0x00] = [&](TCommandRequest& r) {
    // Two refusals and then success give three polls, matching the three pauses of the first loop.
    if (++polls < 3) return CheckCondition(r, 0x02, 0x04, 0x08);
    Complete(r);
  };
  Answers[0x51] = Reply(std::vector<uint8_t>(34));
  EXPECT_TRUE(Device.WaitUnitReady(100000, 1000));
  EXPECT_EQ(Sleeps, 4);  // three on the quirk loop, one on the disc information loop
}

}  // namespace

} // namespace pv
