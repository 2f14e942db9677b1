/*
 * Drives the emulated recorder with raw command blocks and checks status, sense and reply bytes at
 * their offsets in the SCSI multimedia commands. The fixture owns a drive over a disc file in a
 * temporary folder, and a client that sends commands to it and keeps the last sense. Time is a
 * plain counter, so spin-up, closing, blanking and formatting advance only when a test adds
 * milliseconds. Putting a new drive over the same file shows what the disc itself remembers. The
 * last tests parse setting strings into drives and faults without sending any command.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <tuple>

#include "../temp_folder.h"
#include "device/mmcreplies.h"
#include "emulator/emulateddrive.h"

namespace pv {

namespace {

using TSenseCode = std::tuple<int, int, int>;  // key, ASC, ASCQ
// Status bytes as Execute returns them. CheckCondition means that the sense data tells the reason.
constexpr uint8_t Good = 0x00, CheckCondition = 0x02, Busy = 0x08;
// The disc's last possible lead-out start, 79:59:74, is frame (79 * 60 + 59) * 75 + 74 = 359999.
// Block 0 lies at frame 150, which leaves 359849 blocks.
constexpr uint32_t CDBlocks = 359849;

// Talks to an emulated drive in raw CDBs, as a host adapter would.
class TClient {
 public:
  // The drive is not owned. Holding a pointer rather than a reference keeps the client assignable,
  // which Reinsert needs.
  explicit TClient(TEmulatedDrive& Drive) : FDrive(&Drive) {}

  // The sense buffer is cleared and its length restored before every command, so sense left by an
  // earlier refusal cannot satisfy a later check. The status is only returned here; Status() does
  // not see it.
  uint8_t Run(std::vector<uint8_t> CDB, TDataDirection Direction = TDataDirection::None, uint8_t* Data = nullptr,
              uint32_t Length = 0) {
    std::memset(FSense, 0, sizeof FSense);
    FSenseLength = sizeof FSense;
    return FDrive->Execute(CDB.data(), uint8_t(CDB.size()), Direction, Data, Length, FSense, FSenseLength);
  }
  // The buffer starts out zeroed, so a refused command gives back zeros instead of failing. A
  // caller that reads a zero field as an answer has to check Status() or Sense() too.
  std::vector<uint8_t> Read(std::vector<uint8_t> CDB, uint32_t Length) {
    std::vector<uint8_t> data(Length);
    FStatus = Run(CDB, TDataDirection::In, data.data(), Length);
    return data;
  }
  // Fixed-format sense: the key is the low half of byte 2, and the two additional codes are bytes
  // 12 and 13. It belongs to the last command sent, through Run or Read.
  TSenseCode Sense() const { return {FSense[2] & 0x0F, FSense[12], FSense[13]}; }
  // The status of the last Read, which includes the two information helpers. Commands sent with
  // Run alone leave it unchanged.
  uint8_t Status() const { return FStatus; }

  std::vector<uint8_t> TrackInformation(uint32_t Track) {
    // Address type 1 in byte 1 makes bytes 2 to 5 a track number. 0xFF asks for the track that is
    // still open for writing.
    std::vector<uint8_t> cdb = {0x52, 0x01, 0, 0, 0, 0, 0, 0, 36, 0};
    PutBE32(&cdb[2], Track);
    return Read(cdb, 36);
  }
  std::vector<uint8_t> DiscInformation() { return Read({0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34); }
  // Sends write parameters page 05h: an 8-byte header, then the page's 2-byte head and 0x32 = 50
  // more bytes, 60 in total. Byte2 holds the write type in its low bits, test write at 0x10 and
  // underrun protection at 0x40. Byte3 holds the multi-session choice in its top two bits and the
  // track mode below. Byte4 is the block type.
  uint8_t SelectWritePage(uint8_t Byte2, uint8_t Byte3, uint8_t Byte4 = 0x08) {
    std::vector<uint8_t> list(60);
    list[8] = 0x05;
    list[9] = 0x32;
    list[10] = Byte2;
    list[11] = Byte3;
    list[12] = Byte4;
    return Run({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, TDataDirection::Out, list.data(), 60);
  }
  // Blocks filled with their own block number.
  uint8_t Write(uint32_t Lba, uint16_t Blocks) {
    std::vector<uint8_t> data(size_t(Blocks) * 2048);
    for (uint16_t i = 0; i < Blocks; ++i) PutBE32(&data[size_t(i) * 2048], Lba + i);
    std::vector<uint8_t> cdb = {0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutBE32(&cdb[2], Lba);
    PutBE16(&cdb[7], Blocks);
    return Run(cdb, TDataDirection::Out, data.data(), uint32_t(data.size()));
  }
  // Splits a long write into commands of at most 31 blocks and stops at the first refusal: 100
  // blocks go out as 31, 31, 31 and 7. The blocks of earlier commands stay written when a later
  // one fails.
  uint8_t WriteRun(uint32_t Lba, uint32_t Blocks) {
    for (uint32_t done = 0; done < Blocks;) {
      const uint16_t n = uint16_t(std::min<uint32_t>(31, Blocks - done));
      if (const uint8_t status = Write(Lba + done, n); status != Good) return status;
      done += n;
    }
    return Good;
  }
  // Function 2 in byte 2 closes the session. Byte 1 is 0, so the command does not ask to return
  // early with the Immed bit.
  uint8_t CloseSession() { return Run({0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}); }
  uint8_t TestUnitReady() { return Run({0, 0, 0, 0, 0, 0}); }

 private:
  TEmulatedDrive* FDrive;
  uint8_t FSense[32] = {};
  uint8_t FSenseLength = 0;
  uint8_t FStatus = 0;
};

// Both helpers read a track information reply. A refused command yields 0 here as well, because
// Read returns zeros.
uint32_t NextWritable(const std::vector<uint8_t>& Track) { return GetBE32(&Track[12]); }
uint32_t FreeBlocks(const std::vector<uint8_t>& Track) { return GetBE32(&Track[16]); }

// The member order matters: the initializers run from top to bottom, so Folder must come before
// DiscFile, DiscFile and Now before Drive, and Drive before Client.
class EmulatedDrive : public ::testing::Test {
 protected:
  EmulatedDrive() { Settle(); }

  pv::TTempFolder Folder;
  std::string DiscFile = Folder.File("blank.disc");
  uint64_t Now = 0;  // the drives' time
  std::unique_ptr<TEmulatedDrive> Drive = NewDrive(TEmulatedMedia::CDR);
  TClient Client{*Drive};

  // Uses DiscFile as it stands at the call, so a test can point it elsewhere and then reinsert.
  // The clock reads Now through the fixture, so one counter serves every drive made here.
  std::unique_ptr<TEmulatedDrive> NewDrive(TEmulatedMedia Media) {
    auto drive = std::make_unique<TEmulatedDrive>(Media, DiscFile);
    drive->Clock = [this] { return Now; };
    drive->TimeScale = 1;
    return drive;
  }
  // Past the power-on attention and the spin-up, as after a host's first commands.
  void Settle() {
    EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
    EXPECT_EQ(Client.Sense(), TSenseCode(6, 0x29, 0x00));
    Now += 2000;
  }
  // Replaces the drive, so whatever is known afterwards comes from the disc file and its .state
  // file. Client must be pointed at the new drive before Settle, since the old one is gone by
  // then. Write parameters and Faults set on the old drive do not carry over.
  void Reinsert(TEmulatedMedia Media = TEmulatedMedia::CDR) {
    Drive = NewDrive(Media);
    Client = TClient(*Drive);
    Settle();
  }
  // Gives an empty string when the file does not exist.
  std::string DiscBytes() const {
    std::ifstream in(DiscFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(EmulatedDrive, WritesASessionAndKeepsTheDiscState) {
  auto disc = Client.DiscInformation();
  EXPECT_EQ(disc[2] & 0x03, 0);  // blank
  auto track = Client.TrackInformation(0xFF);
  EXPECT_EQ(NextWritable(track), 0u);
  EXPECT_EQ(FreeBlocks(track), CDBlocks - 2);  // room for the track's run-out
  // Bit 0x40 of byte 6 marks the track as blank. Bit 0x01 of byte 7 says that the next writable
  // address is valid, without which the 0 above would mean nothing.
  EXPECT_TRUE(track[6] & 0x40);
  EXPECT_TRUE(track[7] & 0x01);

  ASSERT_EQ(Client.SelectWritePage(0x41, 0x04), Good);
  ASSERT_EQ(Client.WriteRun(0, 300), Good);
  EXPECT_EQ(NextWritable(Client.TrackInformation(0xFF)), 300u);
  EXPECT_EQ(Client.Run({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Good);
  ASSERT_EQ(Client.CloseSession(), Good);

  const std::string bytes = DiscBytes();
  // Only user data is stored: 300 * 2048 bytes, without the run-out. Each sampled block must carry
  // its own number, so a block stored at a wrong offset would show.
  ASSERT_EQ(bytes.size(), 300u * 2048);
  for (uint32_t block : {0u, 1u, 150u, 299u})
    EXPECT_EQ(GetBE32(reinterpret_cast<const uint8_t*>(&bytes[block * 2048])), block);

  Reinsert();
  disc = Client.DiscInformation();
  EXPECT_EQ(disc[2] & 0x03, 2);  // complete
  // Bits 2 and 3 are the state of the last session, where 3 is complete. Byte 4 below is the
  // number of sessions.
  EXPECT_EQ((disc[2] >> 2) & 0x03, 3);
  EXPECT_EQ(disc[4], 1);
  track = Client.TrackInformation(1);
  EXPECT_EQ(Client.Status(), Good);
  EXPECT_EQ(GetBE32(&track[24]), 302u);  // with its run-out
  EXPECT_EQ(GetBE32(&track[28]), 299u);  // the last recorded block
  Client.TrackInformation(2);
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x24, 0));
  // Format 1 of the table of contents describes sessions; byte 3 is the number of the last
  // complete one.
  const auto session = Client.Read({0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12);
  EXPECT_EQ(session[3], 1);
  EXPECT_EQ(Client.Write(300, 1), CheckCondition);  // a closed disc takes no more
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x21, 0x02));
}

TEST_F(EmulatedDrive, SecondWriteAppendsASession) {
  // The top bits 11b of 0xC4 leave the disc open for a further session, while 0x04 has 00b there
  // and closes the disc with the session.
  ASSERT_EQ(Client.SelectWritePage(0x41, 0xC4), Good);  // another session may follow
  ASSERT_EQ(Client.WriteRun(0, 100), Good);
  ASSERT_EQ(Client.CloseSession(), Good);

  Reinsert();
  EXPECT_EQ(Client.DiscInformation()[2] & 0x0F, 0x01);  // appendable, next session empty
  const uint32_t next = NextWritable(Client.TrackInformation(0xFF));
  // The 100 written blocks, 2 of run-out and 11400 between the sessions make 11502. Going on at
  // 100, right after the data, is refused below.
  EXPECT_EQ(next, 100u + 2 + 11400);
  EXPECT_EQ(Client.Write(100, 1), CheckCondition);
  ASSERT_EQ(Client.SelectWritePage(0x41, 0x04), Good);
  ASSERT_EQ(Client.WriteRun(next, 50), Good);
  ASSERT_EQ(Client.CloseSession(), Good);

  Reinsert();
  const auto toc = Client.Read({0x43, 0, 0, 0, 0, 0, 1, 0x01, 0, 0}, 256);
  // The length leaves out its own two bytes: 2 more header bytes and three descriptors of 8, for
  // two tracks and the lead-out. Descriptors start at byte 4 and hold their address 4 bytes in.
  EXPECT_EQ(GetBE16(&toc[0]), 2 + 3 * 8);
  EXPECT_EQ(toc[3], 2);
  EXPECT_EQ(GetBE32(&toc[4 + 8 + 4]), next);
  EXPECT_EQ(toc[4 + 16 + 2], 0xAA);
  EXPECT_EQ(GetBE32(&toc[4 + 16 + 4]), next + 50 + 2);  // after the run-out
  EXPECT_EQ(Client.Read({0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12)[3], 2);
  // A block's place in the file is its address times 2048, so the gap between the sessions takes
  // up room too: the file ends after block 11551.
  EXPECT_EQ(std::filesystem::file_size(DiscFile), uint64_t(next + 50) * 2048);
}

TEST_F(EmulatedDrive, RefusalsAnswerWithSense) {
  // Shared by the cases below by reference. The page code written into it by the 2Ah case stays,
  // and the cases after it are refused before the page matters.
  std::vector<uint8_t> list(60);
  struct TCase {
    const char* Name;
    std::function<uint8_t()> Run;
    TSenseCode Sense;
  };
  // The cases run in order on one blank drive, so none may record anything, and the one that locks
  // the tray comes last. 0x84 puts 10b into the multi-session bits, and 0xC5 asks for page 05h
  // with page control 3, the saved values. Cases that use Read return Status() after a comma,
  // because Read itself returns data.
  const TCase cases[] = {
      {"write past the next writable address", [&] { return Client.Write(16, 1); }, {5, 0x21, 0x02}},
      {"rewind is no MMC command", [&] { return Client.Run({0x01, 0, 0, 0, 0, 0}); }, {5, 0x20, 0x00}},
      {"block type 9", [&] { return Client.SelectWritePage(0x01, 0x04, 0x09); }, {5, 0x26, 0x02}},
      {"session at once on CD", [&] { return Client.SelectWritePage(0x02, 0x04); }, {5, 0x26, 0x02}},
      {"multi-session 10b", [&] { return Client.SelectWritePage(0x01, 0x84); }, {5, 0x26, 0x02}},
      {"page 2Ah is not changeable",
       [&] {
         list[8] = 0x2A;
         list[9] = 0x32;
         return Client.Run({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, TDataDirection::Out, list.data(), 60);
       },
       {5, 0x26, 0x00}},
      {"short parameter list",
       [&] { return Client.Run({0x55, 0x10, 0, 0, 0, 0, 0, 0, 20, 0}, TDataDirection::Out, list.data(), 20); },
       {5, 0x1A, 0x00}},
      {"list longer than the data",
       [&] { return Client.Run({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, TDataDirection::Out, list.data(), 30); },
       {5, 0x1A, 0x00}},
      {"mode select without PF",
       [&] { return Client.Run({0x55, 0x00, 0, 0, 0, 0, 0, 0, 60, 0}, TDataDirection::Out, list.data(), 60); },
       {5, 0x24, 0x00}},
      {"saved values", [&] { return Client.Read({0x5A, 0, 0xC5, 0, 0, 0, 0, 0, 64, 0}, 64), Client.Status(); },
       {5, 0x39, 0x00}},
      {"vendor page 30h", [&] { return Client.Read({0x5A, 0, 0x30, 0, 0, 0, 0, 0, 64, 0}, 64), Client.Status(); },
       {5, 0x24, 0x00}},
      {"table of contents of a blank disc",
       [&] { return Client.Read({0x43, 0, 0, 0, 0, 0, 0, 0, 64, 0}, 64), Client.Status(); }, {5, 0x24, 0x00}},
      {"track 2 of a blank disc", [&] { return Client.TrackInformation(2), Client.Status(); }, {5, 0x24, 0x00}},
      {"closing an empty session", [&] { return Client.CloseSession(); }, {5, 0x2C, 0x00}},
      {"time stamp on a CD",
       [&] { return Client.Run({0xBF, 0, 0, 0, 0, 0, 0, 0x0F, 0, 22, 0, 0}, TDataDirection::Out, list.data(), 22); },
       {5, 0x30, 0x05}},
      {"eject while prevented",
       [&] {
         Client.Run({0x1E, 0, 0, 0, 1, 0});
         return Client.Run({0x1B, 0, 0, 0, 2, 0});
       },
       {5, 0x53, 0x02}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Run(), CheckCondition) << c.Name;
    EXPECT_EQ(Client.Sense(), c.Sense) << c.Name;
  }
  // The refusal's sense went back with it: REQUEST SENSE tells the drive's state, which is fine.
  const auto sense = Client.Read({0x03, 0, 0, 0, 18, 0}, 18);
  // 0x70 is current sense in fixed format; key 0 with code 0 means nothing to report.
  EXPECT_EQ(sense[0], 0x70);
  EXPECT_EQ(sense[2], 0);
  EXPECT_EQ(sense[12], 0);
}

TEST_F(EmulatedDrive, WriteBeyondTheFreeSpace) {
  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // Reinsert makes the drive that reads it. With the open track at 359800, 359849 - 359800 = 49
  // blocks remain, 2 of them for the run-out.
  std::ofstream(DiscFile + ".state") << "media cd-r\nsessions 0\nfinalized 0\nopen 359800 0\nrandom 0\n";
  Reinsert();
  EXPECT_EQ(FreeBlocks(Client.TrackInformation(0xFF)), 47u);  // 2 more for the run-out
  // One block too many refuses the command as a whole: the 47 blocks that follow still start at
  // the same address. The code is 5/21/00, out of range, not the 5/21/02 of a wrong starting
  // address.
  EXPECT_EQ(Client.Write(359800, 48), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x21, 0x00));
  EXPECT_EQ(Client.Write(359800, 47), Good);
  // Closed with room for no further session, the disc is complete.
  ASSERT_EQ(Client.SelectWritePage(0x41, 0xC4), Good);
  // Although 0xC4 asks for a further session, 11400 blocks between sessions no longer fit after
  // block 359847.
  ASSERT_EQ(Client.CloseSession(), Good);
  Reinsert();
  EXPECT_EQ(Client.DiscInformation()[2] & 0x03, 2);
}

TEST_F(EmulatedDrive, UnreadableStateFile) {
  for (const char* state : {"media floppy\n", "open 400000 0\n", "track 10 5 1\ntrack 12 5 1\n", "garbage\n",
                            "open x y\n"}) {
    std::ofstream(DiscFile + ".state", std::ios::trunc) << state;
    // Reinsert still sees the usual power-on attention and lets the spin-up pass. Only then does a
    // bad state show, as a medium that cannot be read, and not as a failure to make the drive.
    Reinsert();
    EXPECT_EQ(Client.TestUnitReady(), CheckCondition) << state;
    EXPECT_EQ(Client.Sense(), TSenseCode(3, 0x30, 0x01)) << state;
  }
}

TEST_F(EmulatedDrive, MediumAndTrayStates) {
  // A drive made without a medium. It reports power-on like any other, but then says "no medium"
  // at once, with no spin-up between.
  TEmulatedDrive empty;
  TClient none(empty);
  EXPECT_EQ(none.TestUnitReady(), CheckCondition);
  EXPECT_EQ(none.Sense(), TSenseCode(6, 0x29, 0x00));
  EXPECT_EQ(none.TestUnitReady(), CheckCondition);
  EXPECT_EQ(none.Sense(), TSenseCode(2, 0x3A, 0x01));
  EXPECT_EQ(GetBE16(&none.Read({0x46, 2, 0, 0, 0, 0, 0, 0, 16, 0}, 16)[6]), 0);
  EXPECT_EQ(none.Read({0x12, 0, 0, 0, 36, 0}, 36)[0], 5);  // INQUIRY needs no medium

  // Byte 4 of this command has the load/eject bit 0x02 and the start bit 0x01: 2 opens the tray, 3
  // loads it.
  EXPECT_EQ(Client.Run({0x1B, 0, 0, 0, 2, 0}), Good);  // eject
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x3A, 0x02));
  EXPECT_EQ(Client.Run({0x1B, 0, 0, 0, 3, 0}), Good);  // load
  // The new disc is told once, to the first command that is not identification or sense,
  // then it spins up.
  EXPECT_EQ(GetBE16(&Client.Read({0x46, 2, 0, 0, 0, 0, 0, 0, 16, 0}, 16)[6]), 0);
  EXPECT_EQ(Client.Status(), Good);
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(6, 0x28, 0x00));
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x01));
  // REQUEST SENSE succeeds while the drive is not ready and carries the condition as data.
  EXPECT_EQ(Client.Read({0x03, 0, 0, 0, 18, 0}, 18)[13], 0x01);
  // Spin-up ends at 2000 ms exactly: refused at 1999, accepted one later. The current profile, 0
  // after loading, is known only from then on.
  Now += 1999;
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  Now += 1;
  EXPECT_EQ(Client.TestUnitReady(), Good);
  EXPECT_EQ(GetBE16(&Client.Read({0x46, 2, 0, 0, 0, 0, 0, 0, 16, 0}, 16)[6]), 0x0009);

  // Counts refused commands, not time. The first TestUnitReady uses one and the second the other;
  // the REQUEST SENSE between them uses none, or the second would already be Good.
  Drive->BecomingReadyCommands = 2;
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x01));
  EXPECT_EQ(Client.Read({0x03, 0, 0, 0, 18, 0}, 18)[12], 0x04);
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.TestUnitReady(), Good);
}

TEST_F(EmulatedDrive, ProfilesPerMedia) {
  const std::pair<TEmulatedMedia, uint16_t> cases[] = {
      {TEmulatedMedia::CDR, 0x0009},       {TEmulatedMedia::CDRW, 0x000A},  {TEmulatedMedia::DVDR, 0x0011},
      {TEmulatedMedia::DVDPlusRW, 0x001A}, {TEmulatedMedia::DVDRAM, 0x0012},
  };
  for (const auto& [media, profile] : cases) {
    Reinsert(media);
    const auto reply = Client.Read({0x46, 0x02, 0, 0, 0, 0, 0, 0, 114, 0}, 114);
    EXPECT_EQ(GetBE16(&reply[6]), profile);
    EXPECT_EQ(GetBE16(&reply[8]), 0);  // feature 0: the profile list
    bool listed = false;
    // The profile list has 4-byte entries from byte 12, and byte 11 gives their total length. Bit
    // 0 of an entry's third byte marks the current profile, so being in the list is not enough.
    for (size_t at = 12; at < 12u + reply[11]; at += 4)
      if (GetBE16(&reply[at]) == profile) listed = reply[at + 2] & 0x01;
    EXPECT_TRUE(listed);
    // Format 4 reads the ATIP, which only CDs have. Bit 0x40 of its byte 6 tells rewritable discs:
    // 0xC0 against 0x80.
    const auto atip = Client.Read({0x43, 0x02, 0x04, 0, 0, 0, 0, 0, 28, 0}, 28);
    if (IsCDMedia(media)) {
      EXPECT_EQ(Client.Status(), Good);
      EXPECT_EQ(atip[6], media == TEmulatedMedia::CDRW ? 0xC0 : 0x80);
    } else {
      EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x24, 0x00));
    }
  }
}

TEST_F(EmulatedDrive, ModePagesFollowSelectAndSpeed) {
  // The write speed in bytes 4 and 5 is 0x0B10 = 2832 kB/s, or 16 * 177. The mode page must give
  // the same figure back as the current speed.
  ASSERT_EQ(Client.Run({0xBB, 0, 0xFF, 0xFF, 0x0B, 0x10, 0, 0, 0, 0, 0, 0}), Good);  // 16x
  auto reply = Client.Read({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 128, 0}, 128);
  ASSERT_EQ(Client.Status(), Good);
  ASSERT_EQ(reply[8], 0x2A);
  EXPECT_EQ(CapabilityBits(&reply[8], 30),
            capReadCDR | capReadCDRW | capMethod2 | capWriteCDR | capWriteCDRW | capTestWrite | capUnderrunProtection);
  EXPECT_EQ(GetBE16(&reply[8 + 20]), 2832);
  // The top two bits of the page byte choose the values: 10b, as in 0xAA and 0x85, asks for
  // defaults. These must ignore what was set before: 7056 kB/s is 40 * 176.4.
  reply = Client.Read({0x5A, 0, 0xAA, 0, 0, 0, 0, 0, 128, 0}, 128);  // defaults
  EXPECT_EQ(GetBE16(&reply[8 + 20]), 7056);

  ASSERT_EQ(Client.SelectWritePage(0x51, 0xC4), Good);
  reply = Client.Read({0x5A, 0, 0x05, 0, 0, 0, 0, 0, 128, 0}, 128);
  // The length leaves out its own 2 bytes: 6 more of header and the 52-byte page.
  EXPECT_EQ(GetBE16(&reply[0]), 6 + 52);
  EXPECT_EQ(reply[8], 0x05);
  EXPECT_EQ(reply[10], 0x51);
  EXPECT_EQ(reply[11], 0xC4);
  reply = Client.Read({0x5A, 0, 0x85, 0, 0, 0, 0, 0, 128, 0}, 128);
  EXPECT_EQ(reply[10], 0x01);
  // 3Fh returns all pages in a row, so 2Ah begins where the 52 bytes of page 05h end.
  reply = Client.Read({0x5A, 0, 0x3F, 0, 0, 0, 0, 0, 128, 0}, 128);
  EXPECT_EQ(reply[8], 0x05);
  EXPECT_EQ(reply[8 + 52], 0x2A);
}

TEST_F(EmulatedDrive, TestWriteRecordsNothing) {
  // 0x51 is 0x41 with the test-write bit 0x10. The drive goes through the motions, and its next
  // writable address moves to 100, but no file appears and a new drive finds the disc blank.
  ASSERT_EQ(Client.SelectWritePage(0x51, 0x04), Good);
  ASSERT_EQ(Client.WriteRun(0, 100), Good);
  EXPECT_EQ(NextWritable(Client.TrackInformation(0xFF)), 100u);
  ASSERT_EQ(Client.CloseSession(), Good);
  EXPECT_FALSE(std::filesystem::exists(DiscFile));
  Reinsert();
  EXPECT_EQ(Client.DiscInformation()[2] & 0x03, 0);
  EXPECT_EQ(NextWritable(Client.TrackInformation(0xFF)), 0u);
}

TEST_F(EmulatedDrive, BusyAndLongWriteFaults) {
  Drive->Faults.BusyCommands = 2;
  EXPECT_EQ(Client.TestUnitReady(), Busy);
  EXPECT_EQ(Client.TestUnitReady(), Busy);
  EXPECT_EQ(Client.TestUnitReady(), Good);
  // The refused write records nothing, so the same block is accepted when it is sent again.
  Drive->Faults.LongWriteCommands = 1;
  EXPECT_EQ(Client.Write(0, 1), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x08));
  EXPECT_EQ(Client.Write(0, 1), Good);
}

TEST_F(EmulatedDrive, FlushAndCloseRunWhileTheHostWaits) {
  ASSERT_EQ(Client.SelectWritePage(0x41, 0x04), Good);
  ASSERT_EQ(Client.WriteRun(0, 100), Good);
  // The Immed bit is 0x02 for this command and 0x01 for closing. The command returns Good at once,
  // and later commands are told that a long write is in progress; identification and REQUEST SENSE
  // still answer.
  EXPECT_EQ(Client.Run({0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}), Good);  // Immed
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x08));
  EXPECT_EQ(Client.Read({0x03, 0, 0, 0, 18, 0}, 18)[13], 0x08);
  EXPECT_EQ(Client.Read({0x12, 0, 0, 0, 36, 0}, 36)[0], 5);
  Now += 1000;
  EXPECT_EQ(Client.TestUnitReady(), Good);
  EXPECT_EQ(Client.Run({0x5B, 0x01, 2, 0, 0, 0, 0, 0, 0, 0}), Good);
  Now += 5000;
  // A refused Read leaves its buffer at zero, so this shows that no part of a reply came back
  // while the session was closing.
  EXPECT_EQ(Client.DiscInformation(), std::vector<uint8_t>(34));
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x08));
  Now += 60000;
  EXPECT_EQ(Client.DiscInformation()[2] & 0x03, 2);
}

TEST_F(EmulatedDrive, FaultsOfTheSetting) {
  // The fault hits the explicit calibration and also the first write, before anything reaches the
  // disc file.
  Drive->Faults.CalibrationFails = true;
  ASSERT_EQ(Client.SelectWritePage(0x41, 0x04), Good);
  EXPECT_EQ(Client.Run({0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(3, 0x73, 0x03));
  EXPECT_EQ(Client.Write(0, 1), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(3, 0x73, 0x03));
  EXPECT_FALSE(std::filesystem::exists(DiscFile));

  Drive->Faults = {};
  // Writing works, but the close that follows stays in progress however far the clock moves, here
  // a whole day.
  Drive->Faults.NeverReady = true;
  ASSERT_EQ(Client.WriteRun(0, 10), Good);
  EXPECT_EQ(Client.Run({0x5B, 0x01, 2, 0, 0, 0, 0, 0, 0, 0}), Good);
  Now += 24 * 3600 * 1000ull;
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x08));
  Reinsert();
  EXPECT_EQ(Client.DiscInformation()[2] & 0x03, 1);  // written, never closed
}

TEST_F(EmulatedDrive, MediumErrorAtABlock) {
  // WriteRun sends 0 to 30 and then 31 to 61. The second command fails at 40 but keeps blocks 31
  // to 39, so the next writable address is 40, not 31.
  Drive->Faults.MediumErrorBlock = 40;
  EXPECT_EQ(Client.WriteRun(0, 100), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(3, 0x0C, 0x00));
  EXPECT_EQ(NextWritable(Client.TrackInformation(0xFF)), 40u);  // the blocks before it were written
}

TEST_F(EmulatedDrive, MediumRemovedMidWrite) {
  // The disc leaves during the first command, after blocks 0 to 19. That write reports a missing
  // medium, and later commands an open tray. After loading, the attention and the spin-up must
  // pass before the track can be read.
  Drive->Faults.RemoveMediumBlock = 20;
  EXPECT_EQ(Client.WriteRun(0, 100), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x3A, 0x00));
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x3A, 0x02));
  Client.Run({0x1B, 0, 0, 0, 3, 0});
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);  // the disc is back
  Now += 2000;
  EXPECT_EQ(NextWritable(Client.TrackInformation(0xFF)), 20u);
}

TEST_F(EmulatedDrive, UnwritableDiscFileIsAWriteError) {
  // The folder does not exist, so the drive cannot create the file. The next writable address must
  // not move for a block that was not stored.
  DiscFile = Folder.File("missing/folder/disc");
  Reinsert();
  EXPECT_EQ(Client.Write(0, 1), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(3, 0x0C, 0x00));
  EXPECT_EQ(NextWritable(Client.TrackInformation(0xFF)), 0u);
}

TEST_F(EmulatedDrive, DVDRWrittenAtOnceClosesWhenFlushed) {
  Reinsert(TEmulatedMedia::DVDR);
  EXPECT_EQ(Client.SelectWritePage(0x01, 0x05), CheckCondition);  // no track at once on DVD-R
  ASSERT_EQ(Client.SelectWritePage(0x42, 0x05), Good);
  // The size is 0x012D = 301, one block more than the first run writes, so that both a track left
  // short and a write past its end can be tried.
  ASSERT_EQ(Client.Run({0x53, 0, 0, 0, 0, 0, 0, 0x01, 0x2D, 0}), Good);  // reserve 301 blocks
  EXPECT_EQ(GetBE32(&Client.TrackInformation(1)[24]), 301u);
  std::vector<uint8_t> stamp(22);
  EXPECT_EQ(Client.Run({0xBF, 0, 0, 0, 0, 0, 0, 0x0F, 0, 22, 0, 0}, TDataDirection::Out, stamp.data(), 22), Good);
  ASSERT_EQ(Client.WriteRun(0, 300), Good);
  // The reserved track must be filled, and no further.
  EXPECT_EQ(Client.Run({0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x2C, 0x00));
  EXPECT_EQ(Client.Write(300, 2), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x21, 0x00));
  ASSERT_EQ(Client.Write(300, 1), Good);
  ASSERT_EQ(Client.Run({0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}), Good);
  // This 0 comes from the zeroed buffer of a refused Read, not from a blank disc. The sense on the
  // next line tells the two apart.
  EXPECT_EQ(Client.DiscInformation()[2], 0);  // still closing
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x08));
  Now += 15000;
  EXPECT_EQ(Client.DiscInformation()[2] & 0x03, 2);
}

TEST_F(EmulatedDrive, RewritableDVDIsWrittenAnywhere) {
  Reinsert(TEmulatedMedia::DVDPlusRW);
  EXPECT_EQ(Client.SelectWritePage(0x51, 0x04), CheckCondition);  // no test write on DVD+RW
  // A new DVD+RW must be formatted first; the drive offers format 26h.
  EXPECT_EQ(Client.Write(1000, 2), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x30, 0x10));
  EXPECT_EQ(Client.DiscInformation()[7] & 0x03, 0);
  auto capacities = Client.Read({0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252);
  ASSERT_EQ(Client.Status(), Good);
  // The list is 16 bytes long: the descriptor of the current state at byte 4 and one offered
  // format at byte 12. The format's type sits in the upper six bits of its fifth byte, hence the
  // shift below.
  EXPECT_EQ(capacities[3], 16);
  EXPECT_EQ(capacities[8] & 0x03, 0x01);  // unformatted
  EXPECT_EQ(capacities[16] >> 2, 0x26);
  std::vector<uint8_t> format(12);
  format[1] = 0x02;
  format[3] = 8;
  // The offered descriptor goes back unchanged behind the 4-byte header, whose byte 1 has the
  // Immed bit and byte 3 the descriptor's length.
  std::copy(capacities.begin() + 12, capacities.begin() + 20, format.begin() + 4);
  ASSERT_EQ(Client.Run({0x04, 0x11, 0, 0, 0, 0}, TDataDirection::Out, format.data(), 12), Good);
  Now += 3000;  // the lead-in; the rest is formatted in the background
  EXPECT_EQ(Client.Read({0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252)[8] & 0x03, 0x02);
  EXPECT_EQ(Client.DiscInformation()[7] & 0x03, 0x02);
  EXPECT_EQ(Client.Write(1000, 2), Good);
  EXPECT_EQ(Client.Write(0, 2), Good);
  // Free space counts from the highest block written, 1000 + 2 = 1002, although the write at 0
  // came later.
  EXPECT_EQ(FreeBlocks(Client.TrackInformation(1)), CapacityOf(TEmulatedMedia::DVDPlusRW) - 1002);
  EXPECT_EQ(Client.Write(CapacityOf(TEmulatedMedia::DVDPlusRW) - 1, 2), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x21, 0x00));
}

// FORMAT UNIT 26h with Immed: "format in progress" with progress while the lead-in is written,
// then a background format that takes data, and ends complete or stopped.
TEST_F(EmulatedDrive, DVDPlusRWFormatsInTheBackground) {
  const uint32_t capacity = CapacityOf(TEmulatedMedia::DVDPlusRW);
  // A speed in kB/s is also a number of bytes per millisecond, so bytes divided by speed give
  // milliseconds.
  const uint64_t formatMs = uint64_t(double(capacity) * 2048 / MaxWriteSpeedOf(TEmulatedMedia::DVDPlusRW));
  std::vector<uint8_t> format(12);
  format[3] = 8;
  PutBE32(&format[4], capacity);
  format[8] = 0x26 << 2;
  const auto startFormat = [&](bool Immediate) {
    format[1] = Immediate ? 0x02 : 0x00;
    return Client.Run({0x04, 0x11, 0, 0, 0, 0}, TDataDirection::Out, format.data(), 12);
  };
  const auto formatted = [&] { return Client.Read({0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252)[8] & 0x03; };
  const auto backgroundStatus = [&] { return Client.DiscInformation()[7] & 0x03; };
  // Bit 0x80 of sense byte 15 says that bytes 16 and 17 hold progress in parts of 65536. Without
  // it the result is -1, so no progress cannot be taken for 0.
  const auto progress = [&] {
    const auto sense = Client.Read({0x03, 0, 0, 0, 18, 0}, 18);
    return (sense[15] & 0x80) ? int(GetBE16(&sense[16])) : -1;
  };
  // Loads the disc anew from its files, so it gives what another drive would find now, not what
  // the running drive holds in memory.
  const auto state = [&] {
    const TEmulatedDisc disc(TEmulatedMedia::DVDPlusRW, DiscFile);
    return disc.Format;
  };

  Reinsert(TEmulatedMedia::DVDPlusRW);
  ASSERT_EQ(startFormat(true), Good);
  for (const auto& command : std::vector<std::function<uint8_t()>>{
           [&] { return Client.TestUnitReady(); }, [&] { return Client.Write(0, 1); },
           [&] { return Client.DiscInformation(), Client.Status(); }, [&] { return formatted(), Client.Status(); }}) {
    EXPECT_EQ(command(), CheckCondition);
    EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x04));
  }
  // Half of the 3000 ms lead-in, and so half of 65536. The remaining 1500 ms end the phase in
  // which commands are refused.
  Now += 1500;
  EXPECT_EQ(progress(), 32768);
  Now += 1500;
  // In the background: the disc takes data and reads as formatted; writing it does not end
  // the format.
  EXPECT_EQ(Client.TestUnitReady(), Good);
  EXPECT_EQ(backgroundStatus(), 2);
  EXPECT_EQ(formatted(), 0x02);
  EXPECT_EQ(Client.WriteRun(0, 100), Good);
  EXPECT_EQ(backgroundStatus(), 2);
  EXPECT_EQ(state(), TBackgroundFormat::Stopped);  // a drive that went away stopped it there
  // Stopped so that other drives read the disc: a lead-out is written, then the format stays
  // stopped, and a further stop has nothing to do.
  EXPECT_EQ(Client.Run({0x5B, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0}), Good);
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x08));
  Now += 15000;
  // Background status 1 is a stopped format, 2 a running one and 3 a complete one. Closing again
  // returns at once and leaves it at 1.
  EXPECT_EQ(backgroundStatus(), 1);
  EXPECT_EQ(formatted(), 0x02);
  EXPECT_EQ(Client.CloseSession(), Good);
  EXPECT_EQ(backgroundStatus(), 1);
  EXPECT_EQ(state(), TBackgroundFormat::Stopped);
  EXPECT_EQ(Client.Run({0x5B, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}), CheckCondition);  // no tracks to close
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x24, 0x00));

  // Left to itself the format completes; without Immed the command waits for the lead-in.
  std::filesystem::remove(DiscFile + ".state");
  Reinsert(TEmulatedMedia::DVDPlusRW);
  ASSERT_EQ(startFormat(false), Good);
  EXPECT_EQ(backgroundStatus(), 2);
  Now += formatMs;
  EXPECT_EQ(backgroundStatus(), 3);
  EXPECT_EQ(state(), TBackgroundFormat::Complete);
  EXPECT_EQ(Client.CloseSession(), Good);
  EXPECT_EQ(backgroundStatus(), 3);

  // Ejected while it formats, the drive stops the format first.
  std::filesystem::remove(DiscFile + ".state");
  Reinsert(TEmulatedMedia::DVDPlusRW);
  ASSERT_EQ(startFormat(true), Good);
  Now += 3000;
  EXPECT_EQ(Client.Run({0x1B, 0, 0, 0, 0x02, 0}), Good);
  EXPECT_EQ(state(), TBackgroundFormat::Stopped);

  // A drive without background format is not ready until the whole disc is formatted.
  std::filesystem::remove(DiscFile + ".state");
  Reinsert(TEmulatedMedia::DVDPlusRW);
  // Set after Reinsert, which makes a fresh drive without faults, and before the format starts.
  Drive->Faults.NoBackgroundFormat = true;
  ASSERT_EQ(startFormat(true), Good);
  // formatMs may be odd, so the second step adds the rest rather than the same half again. The
  // rounding is also why the progress is compared within 2.
  Now += formatMs / 2;
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x04));
  EXPECT_NEAR(progress(), 32768, 2);
  Now += formatMs - formatMs / 2;
  EXPECT_EQ(Client.TestUnitReady(), Good);
  EXPECT_EQ(backgroundStatus(), 3);
}

TEST_F(EmulatedDrive, SessionGapsAndLeadInAgree) {
  // Bytes 16 to 19 are the start of the next session's lead-in, and 20 to 23 the last possible
  // lead-out start, both as minutes, seconds and frames.
  const auto leadIn = [&] {
    const auto disc = Client.DiscInformation();
    return std::vector<uint8_t>(disc.begin() + 16, disc.begin() + 24);
  };
  EXPECT_EQ(leadIn(), (std::vector<uint8_t>{0, 97, 26, 66, 0, 79, 59, 74}));  // from the ATIP
  uint32_t start = 0;
  // Each track ends in 2 run-out blocks. After the first session 6750 blocks of lead-out,
  // after later ones 2250; then 4500 of lead-in and 150 of pre-gap.
  for (const uint32_t gap : {11400u, 6900u}) {
    ASSERT_EQ(Client.SelectWritePage(0x41, 0xC4), Good);
    ASSERT_EQ(Client.WriteRun(start, 100), Good);
    ASSERT_EQ(Client.CloseSession(), Good);
    const uint32_t next = NextWritable(Client.TrackInformation(0xFF));
    EXPECT_EQ(next, start + 100 + 2 + gap);
    // The run-out belongs to the track: in its length, the lead-out after it.
    std::vector<uint8_t> byAddress = {0x52, 0x00, 0, 0, 0, 0, 0, 0, 36, 0};
    // Address type 0 looks a track up by block. start + 101 is its second run-out block, so
    // finding the track there proves that the run-out is part of it.
    PutBE32(&byAddress[2], start + 101);
    const auto track = Client.Read(byAddress, 36);
    EXPECT_EQ(GetBE32(&track[8]), start);
    EXPECT_EQ(GetBE32(&track[24]), 102u);
    EXPECT_EQ(GetBE32(&track[28]), start + 99);
    const auto all = Client.Read({0x43, 0, 0, 0, 0, 0, 1, 0x01, 0, 0}, 256);
    // Byte 3 is the last track's number, and the lead-out's descriptor follows those of the
    // tracks, so the number also serves as its index.
    EXPECT_EQ(GetBE32(&all[4 + 8 * all[3] + 4]), start + 102);
    // The lead-in starts 4500 + 150 blocks before the next track, and block 0 is at frame 150. The
    // first pass gives 11502 - 4650 + 150 = 7002 frames, or 1:33:27.
    const uint32_t frames = next - 4650 + 150;
    EXPECT_EQ(leadIn(), (std::vector<uint8_t>{0, uint8_t(frames / 4500), uint8_t(frames / 75 % 60),
                                              uint8_t(frames % 75), 0, 79, 59, 74}));
    const auto toc = Client.Read({0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12);  // the last session's first track
    EXPECT_EQ(GetBE32(&toc[8]), start);
    start = next;
  }
}

TEST_F(EmulatedDrive, FeaturesOfEachMedium) {
  // Type 0 asks for all features from the given one on, 1 for the current ones only, 2 for just
  // that one. The pairs hold a feature's code and whether it is current.
  const auto features = [&](uint8_t Type, uint16_t From) {
    const auto reply = Client.Read({0x46, Type, uint8_t(From >> 8), uint8_t(From), 0, 0, 0, 0x04, 0, 0}, 1024);
    std::vector<std::pair<uint16_t, bool>> list;
    // The length in the first 4 bytes leaves those 4 out. A descriptor takes 4 bytes plus the
    // number in its last header byte, so the step differs from one to the next.
    for (size_t at = 8; at + 4 <= 4 + GetBE32(&reply[0]); at += 4 + reply[at + 3])
      list.push_back({GetBE16(&reply[at]), reply[at + 2] & 0x01});
    return list;
  };
  const auto has = [](const std::vector<std::pair<uint16_t, bool>>& List, uint16_t Feature, bool Current) {
    return std::find(List.begin(), List.end(), std::make_pair(Feature, Current)) != List.end();
  };
  auto all = features(0, 0);
  EXPECT_TRUE(has(all, 0x0000, true));
  EXPECT_TRUE(has(all, 0x002D, true));   // track at once
  EXPECT_TRUE(has(all, 0x002F, false));  // DVD-R write, not for this disc
  EXPECT_EQ(features(2, 0x002D), (std::vector<std::pair<uint16_t, bool>>{{0x002D, true}}));
  Reinsert(TEmulatedMedia::DVDPlusRW);
  const auto current = features(1, 0);
  EXPECT_TRUE(has(current, 0x002A, true));  // DVD+RW
  EXPECT_TRUE(has(current, 0x0023, true));  // formattable
  EXPECT_FALSE(has(current, 0x002D, true));
  for (const auto& [feature, isCurrent] : current) EXPECT_TRUE(isCurrent) << feature;
}

TEST_F(EmulatedDrive, CDRWIsBlanked) {
  Reinsert(TEmulatedMedia::CDRW);
  ASSERT_EQ(Client.SelectWritePage(0x41, 0x04), Good);
  ASSERT_EQ(Client.WriteRun(0, 100), Good);
  ASSERT_EQ(Client.CloseSession(), Good);
  EXPECT_EQ(Client.DiscInformation()[2] & 0x03, 2);
  // The low bits of byte 1 are the blanking type, and 0x10 is Immed. 0x11 below is therefore a
  // quick blank that returns at once, and 0x00 a full one that does not.
  EXPECT_EQ(Client.Run({0xA1, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), CheckCondition);  // no such blanking type
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x24, 0x00));
  ASSERT_EQ(Client.Run({0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Good);  // quick, Immed
  EXPECT_EQ(Client.TestUnitReady(), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(2, 0x04, 0x07));
  // Half of the 30000 ms a quick blank takes, so the progress stands at 65536 / 2.
  Now += 15000;
  const auto sense = Client.Read({0x03, 0, 0, 0, 18, 0}, 18);
  EXPECT_EQ(sense[15], 0x80);
  EXPECT_EQ(GetBE16(&sense[16]), 32768);  // halfway
  Now += 15000;
  EXPECT_EQ(Client.DiscInformation()[2] & 0x03, 0);
  EXPECT_EQ(NextWritable(Client.TrackInformation(0xFF)), 0u);
  Reinsert(TEmulatedMedia::CDRW);
  EXPECT_EQ(Client.DiscInformation()[2] & 0x03, 0);
  ASSERT_EQ(Client.Run({0xA1, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Good);  // full
  // A full blank empties the file instead of filling it with zeros.
  EXPECT_EQ(std::filesystem::file_size(DiscFile), 0u);
  // A new file name gives the CD-R a disc of its own, apart from the file and state left by the
  // CD-RW.
  DiscFile = Folder.File("cd-r.disc");
  Reinsert(TEmulatedMedia::CDR);
  EXPECT_EQ(Client.Run({0xA1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x30, 0x05));
}

TEST_F(EmulatedDrive, ShortBuffersAndAllocationLengths) {
  uint8_t small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // The command allows 34 bytes but the buffer is said to hold 2, so the smaller number limits the
  // reply. The INQUIRY below is the reverse: 8 bytes allowed, 36 available.
  EXPECT_EQ(Client.Run({0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, TDataDirection::In, small, 2), Good);
  EXPECT_EQ(small[2], 0xEE);  // never past the buffer
  const auto inquiry = Client.Read({0x12, 0, 0, 0, 8, 0}, 36);
  EXPECT_EQ(inquiry[8], 0);  // never past the allocation length
  // Two blocks need 4096 bytes and only 4 are handed over, so the drive refuses before it reads
  // any of them.
  EXPECT_EQ(Client.Run({0x2A, 0, 0, 0, 0, 0, 0, 0, 2, 0}, TDataDirection::Out, small, 4), CheckCondition);
  EXPECT_EQ(Client.Sense(), TSenseCode(5, 0x24, 0x00));
}

TEST(EmulatedSetting, ReadsFaultItems) {
  // Returns a copy of the faults, because the drive goes away with passThrough at the end of the
  // call. No value means that the setting gave no drive Y.
  const auto faultsOf = [](const std::string& Setting) -> std::optional<TEmulatedFaults> {
    const auto passThrough = CreateEmulatedPassThrough(Setting);
    if (TEmulatedDrive* drive = passThrough->DriveOf('Y')) return drive->Faults;
    return std::nullopt;
  };
  auto faults = faultsOf("Y:cd-r:/tmp/a.disc:fail=write@1000");
  ASSERT_TRUE(faults);
  EXPECT_EQ(faults->MediumErrorBlock, 1000u);
  // The file name contains a colon itself: only the last field is taken as faults, with commas
  // between its items.
  faults = faultsOf("Y:cd-rw:/tmp/a:b.disc:fail=calibration,fail=eject@50%,fail=underrun,fail=busy,fail=bgformat,slow=4x");
  ASSERT_TRUE(faults);
  EXPECT_TRUE(faults->NoBackgroundFormat);
  EXPECT_TRUE(faults->CalibrationFails);
  EXPECT_EQ(faults->RemoveMediumPercent, 50);
  EXPECT_TRUE(faults->Underrun);
  EXPECT_TRUE(faults->NeverReady);
  EXPECT_EQ(faults->WriteSpeedX, 4);
  EXPECT_EQ(CreateEmulatedPassThrough("Y:cd-r:/tmp/a:b.disc:slow=2x")->DriveOf('Y')->Disc()->DiscFile, "/tmp/a:b.disc");
  // A last field that is no fault belongs to the file name.
  EXPECT_EQ(CreateEmulatedPassThrough("Y:cd-r:/tmp/a:fast")->DriveOf('Y')->Disc()->DiscFile, "/tmp/a:fast");
  // A fault not understood leaves the drive out rather than writing without it.
  for (const char* bad : {"fail=write@", "fail=write@-1", "fail=write@12x", "fail=eject@101%", "fail=eject@50",
                          "fail=melt", "slow=0x", "slow=4", "slow=100x", "fail=busy,", "fail=busy,,slow=2x"}) {
    // Tried twice: within a setting, where the drive must be missing, and in the parser alone,
    // which must return false. The bounds show here too: slow takes 1 to 64, so 0x and 100x fail,
    // and eject stops at 100%.
    EXPECT_FALSE(faultsOf(std::string("Y:cd-r:/tmp/a.disc:") + bad)) << bad;
    TEmulatedFaults ignored;
    EXPECT_FALSE(ParseEmulatedFaults(bad, ignored)) << bad;
  }
  // ... and says what is wrong.
  std::vector<std::string> problems;
  CreateEmulatedPassThrough("Y:cd-r:/tmp/a.disc:fail=write@abc;Z:cd-r:/tmp/b.disc:fail=busy,", &problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "drive \"Y:cd-r:/tmp/a.disc:fail=write@abc\" left out: fault item \"fail=write@abc\" not "
                          "understood; the items are fail=write@N (a block number), fail=calibration, fail=eject@N% (0 to "
                          "100), fail=underrun, fail=busy, fail=bgformat, slow=Nx (1 to 64)",
                          "drive \"Z:cd-r:/tmp/b.disc:fail=busy,\" left out: an empty fault item (a comma too many)"}));
  // The file name between the two colons is empty, so even a valid fault does not make a drive.
  EXPECT_FALSE(faultsOf("Y:cd-r::fail=busy"));
}

TEST(EmulatedSetting, ParsesDrives) {
  // A small y names drive Y. The entries after Z are faulty in turn: unknown media, no fields, a
  // letter below C, an empty file name and no file name. They are left out without harm to the
  // good ones.
  auto passThrough =
      CreateEmulatedPassThrough("y:cd-r:/tmp/a.disc;Z:dvd-r:/tmp/with:colon;Q:bogus:/f;AB;B:cd-r:/x;C:cd-rw:;D:dvd+rw");
  EXPECT_TRUE(passThrough->IsCDDrive('Y'));
  EXPECT_TRUE(passThrough->IsCDDrive('Z'));
  for (const char letter : {'Q', 'A', 'B', 'C', 'D'}) EXPECT_FALSE(passThrough->IsCDDrive(letter)) << letter;
  ASSERT_NE(passThrough->DriveOf('Z'), nullptr);
  EXPECT_EQ(passThrough->DriveOf('Z')->Disc()->DiscFile, "/tmp/with:colon");
  EXPECT_EQ(passThrough->DriveOf('Z')->Disc()->Media, TEmulatedMedia::DVDR);
  TScsiAddress address;
  ASSERT_TRUE(passThrough->QueryDriveAddress(passThrough->OpenDrive('Z'), address));
  // Target numbers count from 0 in the order of the setting, so the second drive gets 1.
  EXPECT_EQ(address.TargetId, 1);
  EXPECT_EQ(passThrough->OpenDrive('Q'), InvalidDriveHandle);
  std::vector<std::string> problems;
  CreateEmulatedPassThrough("y:cd-r:/tmp/a.disc;Q:bogus:/f;AB;B:cd-r:/x;C:cd-rw:;Y:dvd-r:/tmp/b;", &problems);
  // The problems come in the order of the setting. The last one shows that y and Y are the same
  // letter and that the first drive keeps it. The empty entry after the final semicolon is not
  // reported.
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "drive \"Q:bogus:/f\" left out: media \"bogus\" is none of cd-r, cd-rw, dvd-r, dvd+rw, dvd-ram",
                          "drive \"AB\" left out: not of the form <letter>:<media>:<disc file>[:<faults>]",
                          "drive \"B:cd-r:/x\" left out: the drive letter is C to Z",
                          "drive \"C:cd-rw:\" left out: not of the form <letter>:<media>:<disc file>[:<faults>]",
                          "drive \"Y:dvd-r:/tmp/b\" left out: drive Y: is named before"}));
}

}  // namespace

} // namespace pv
