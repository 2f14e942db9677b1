/*
 * Pins the wording and lookup order of the SCSI texts: request results, sense keys, additional
 * sense codes and command names. The status and sense key tests walk tables of input bytes and
 * expected strings, so a row that changes shows a change in what callers read. The other two tests
 * sweep their whole tables and check totals, which catches an entry lost or added by accident,
 * then spot-check single texts. Nothing here needs a device or shared setup, so the tests can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "device/scsitexts.h"

namespace pv {

namespace {

struct TStatusCase {
  uint8_t Status, HostStatus, TargetStatus;
  const char* Text;
  bool Busy;
};

// The rows also fix which byte wins. A request status other than 0x04 decides alone: 0x03 with
// host status 0x11 is still the abort text. Under 0x04 a nonzero host status comes first, so 0x09
// with target 0x02 gives the timeout, and the target byte counts only when the host byte is 0.
TEST(StatusText, ByRequestHostAndTargetStatus) {
  const TStatusCase cases[] = {
      {0x00, 0x09, 0x08, "", false},
      {0x01, 0x00, 0x02, "", false},
      {0x02, 0x00, 0x00, "OPERATION ABORTED BY USER", false},
      {0x03, 0x11, 0x00, "OPERATION ABORTED BY USER", false},
      {0x04, 0x00, 0x00, "CHECK CONDITION", false},
      {0x04, 0x00, 0x02, "CHECK CONDITION", false},
      {0x04, 0x00, 0x08, "TARGET BUSY", true},
      {0x04, 0x00, 0x18, "TARGET RESERVATION CONFLICT", false},
      {0x04, 0x00, 0x28, "TARGET QUEUE FULL", false},
      {0x04, 0x00, 0x30, "UNKNOWN", false},
      {0x04, 0x09, 0x02, "COMMAND TIMEOUT", false},
      {0x04, 0x0B, 0x00, "SRB TIMEOUT", false},
      {0x04, 0x0D, 0x00, "MESSAGE REJECT", false},
      {0x04, 0x0E, 0x00, "BUS RESET", false},
      {0x04, 0x0F, 0x00, "PARITY ERROR", false},
      {0x04, 0x10, 0x00, "REQUEST SENSE FAILED", false},
      {0x04, 0x11, 0x00, "SELECTION TIMEOUT", false},
      {0x04, 0x12, 0x00, "DATA OVERRUN", false},
      {0x04, 0x13, 0x00, "UNEXPECTED BUS FREE", false},
      {0x04, 0x14, 0x00, "UNKNOWN", false},
      {0x80, 0x00, 0x00, "INVALID REQUEST", false},
      {0x81, 0x00, 0x00, "INVALID HOST ADAPTER", false},
      {0x82, 0x00, 0x00, "NO DEVICE", false},
      {0xE0, 0x00, 0x00, "INVALID SRB", false},
      {0xE1, 0x00, 0x00, "BUFFER ALIGNMENT", false},
      {0xE5, 0x00, 0x00, "ASPI IS BUSY", false},
      {0xE6, 0x00, 0x00, "BUFFER TOO BIG", false},
      {0x05, 0x00, 0x00, "UNKNOWN", false},
  };
  for (const TStatusCase& c : cases) {
    // Starts as the opposite of the expected flag, so a lookup that leaves the argument alone
    // fails. Only the target busy row expects true; "ASPI IS BUSY" (0xE5) expects false.
    bool busy = !c.Busy;  // every lookup must set it
    EXPECT_EQ(StatusText(c.Status, c.HostStatus, c.TargetStatus, busy), c.Text)
        << int(c.Status) << " " << int(c.HostStatus) << " " << int(c.TargetStatus);
    EXPECT_EQ(busy, c.Busy);
  }
}

// The low four bits of byte 2 are the key and the high bits are flags, read only when the key is
// 0. 0x60 carries both 0x40 and 0x20, and 0x40 wins; 0x8D has key 0x0D, so its 0x80 is ignored.
TEST(SenseKeyText, FixedFormatKeysAndFlags) {
  struct TCase {
    uint8_t Byte0, Byte2;
    const char* Text;
  };
  const TCase cases[] = {
      {0x00, 0x05, ""},
      {0x72, 0x05, "UNKNOWN"},  // descriptor format
      {0x70, 0x80, "FILEMARK"},
      {0x70, 0x60, "END OF MEDIA"},
      {0x70, 0x20, "ILLEGAL LENGTH"},
      {0x70, 0x00, "NO ADDITIONAL SENSE INFORMATION"},
      {0x70, 0x01, "RECOVERED ERROR"},
      {0x70, 0x02, "NOT READY"},
      {0x71, 0x03, "MEDIUM ERROR"},
      {0xF0, 0x04, "HARDWARE ERROR"},
      {0xF1, 0x05, "ILLEGAL REQUEST"},
      {0x70, 0x06, "UNIT ATTENTION"},
      {0x70, 0x07, "DATA PROTECT"},
      {0x70, 0x08, "ERASE CHECK"},
      {0x70, 0x09, "CHECK CONDITION"},
      {0x70, 0x0A, "COPYABORTED"},
      {0x70, 0x0B, "ABORTED COMMAND"},
      {0x70, 0x0C, "CHECK CONDITION"},
      {0x70, 0x8D, "VOLUME OVERFLOW"},  // a key wins over the flags
      {0x70, 0x0E, "MISCOMPARE"},
      {0x70, 0x0F, "RESERVED"},
  };
  for (const TCase& c : cases) {
    const uint8_t sense[18] = {c.Byte0, 0, c.Byte2};
    EXPECT_EQ(SenseKeyText(sense), c.Text) << int(c.Byte0) << " " << int(c.Byte2);
  }
}

TEST(AdditionalSenseText, TableHas256PairsOver69Codes) {
  int pairs = 0;
  std::set<int> codes;
  // The counters are int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int asc = 0; asc < 256; ++asc) {
    for (int ascq = 0; ascq < 256; ++ascq) {
      const std::string text = AdditionalSenseText(uint8_t(asc), uint8_t(ascq));
      if (text.empty()) continue;
      ++pairs;
      codes.insert(asc);
    }
  }
  EXPECT_EQ(pairs, 256);
  EXPECT_EQ(codes.size(), 69u);
  // A std::set is sorted, so its last element is the highest code that has a text.
  EXPECT_EQ(*codes.rbegin(), 0x73);
}

TEST(AdditionalSenseText, Texts) {
  EXPECT_EQ(AdditionalSenseText(0x24, 0x00), "INVALID FIELD IN CDB");
  EXPECT_EQ(AdditionalSenseText(0x04, 0x08), "LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS");
  EXPECT_EQ(AdditionalSenseText(0x08, 0x03), "LOGICAL UNIT COMMUNICATION CRC ERROR (ULTRA-DMA/32)");
  EXPECT_EQ(AdditionalSenseText(0x5D, 0xFF), "FAILURE PREDICTION THRESHOLD EXCEEDED (FALSE)");
  EXPECT_EQ(AdditionalSenseText(0x73, 0x06), "RMA/PMA IS ALMOST FULL");
  EXPECT_EQ(AdditionalSenseText(0x63, 0x02), "");
  // Ten neighbouring qualifiers with a single gap: 0x10 must be empty and the other nine must not.
  for (int ascq = 0x0D; ascq <= 0x16; ++ascq)
    EXPECT_EQ(AdditionalSenseText(0x3B, uint8_t(ascq)).empty(), ascq == 0x10) << ascq;
}

TEST(CommandNames, HexCodesAndPaddedNames) {
  const auto& names = CommandNames();
  EXPECT_EQ(names[0x02], "02");
  EXPECT_EQ(names[0xFF], "FF");
  // Names are padded with blanks to 22 characters: "WRITE (10)" has 10, so 12 blanks follow. A
  // code without a name keeps its two hex digits, which is why length alone tells the two kinds
  // apart below.
  EXPECT_EQ(names[0x2A], "WRITE (10)            ");
  EXPECT_EQ(names[0x4A], "GET EVENT/STATUS NOTIF");
  EXPECT_EQ(names[0xBF], "SEND DVD STRUCTURE    ");
  int named = 0;
  for (const std::string& name : names) {
    EXPECT_TRUE(name.size() == 2 || name.size() == 22) << name;
    named += name.size() == 22;
  }
  EXPECT_EQ(named, 51);
}

}  // namespace

} // namespace pv
