/*
 * Takes TSCSIDevice from the drive scan through selection to single commands, with no real drive.
 * The scan tests put fake drives on a TFakeMachine beneath the transport layer; the selection and
 * execution tests use a TRecordingTransport, whose static Answer hook plays the drive and whose
 * Records keep what was sent. A scan yields entries such as "0:1:0,D: ..."; selecting one sends an
 * inquiry and sets the address that ExecuteCommand then needs. A command's outcome is read from
 * LastError, LastSense, Busy and the debug lines, and a successful command clears the earlier
 * failure.
 */
#include <gtest/gtest.h>

#include "device/completionevent.h"
#include "device/scsidevice.h"
#include "transport_fakes.h"

namespace pv {

namespace {

struct TLine {
  std::string Text;
  uint8_t Type;
};

// A device whose debug lines are collected.
struct TLoggedDevice : TSCSIDevice {
  std::vector<TLine> Lines;
  // The handler is set after the base constructor has run, so lines from a scan during
  // construction are not collected. It captures this, so a copied or moved device would still
  // report to the old object.
  TLoggedDevice() {
    OnDebugMessage = [this](TSCSIDevice* Sender, const std::string& Text, uint8_t Type) {
      EXPECT_EQ(Sender, this);
      Lines.push_back({Text, Type});
    };
  }
  // Sets the address directly, without the inquiry that SelectDevice sends, so Records stays empty
  // and DeviceID and DeviceType are left as they were.
  void Select(uint8_t Adapter, uint8_t TargetId, uint8_t LunId) {
    HostAdapter = Adapter;
    Target = TargetId;
    Lun = LunId;
  }
};

class DeviceScan : public ::testing::Test {
 protected:
  TFakeMachine Machine;

  // Identification is laid out as in inquiry data: 8 characters of vendor, 16 of product and 4 of
  // revision, padded with spaces to 28 in all. A shorter product would move the revision out of
  // its field.
  TFakeDrive& AddDrive(char Letter, bool Addressable, uint8_t Port, uint8_t Target, uint8_t Type = 5,
                       const std::string& Identification = "VENDOR  PRODUCT NAME    1.00") {
    TFakeDrive drive;
    drive.Letter = Letter;
    drive.Addressable = Addressable;
    drive.Address = {Port, 0, Target, 0};
    drive.DeviceType = Type;
    drive.Identification = Identification;
    Machine.OS.Drives.push_back(drive);
    return Machine.OS.Drives.back();
  }
};

TEST_F(DeviceScan, ListsDeviceEntries) {
  AddDrive('D', true, 0, 1, 5, std::string("PLEXTOR CD-R   PX-W4012A1.01", 28));
  AddDrive('E', true, 0, 2, 4, "WORM    WRITE ONCE      0001");
  // A drive without an address is still listed, but under adapter 1 although its port is 0, and
  // with "?" in place of its letter. It can therefore not be found by letter.
  AddDrive('G', false, 0, 0, 5, "NOADDR  NO ADDRESS      9.99");
  TLoggedDevice device;
  ASSERT_TRUE(device.InitializeASPI(true));
  const std::vector<std::string> expected = {
      "0:1:0,D: PLEXTOR CD-R   PX-W4012A1.01",
      "0:2:0,E: WORM    WRITE ONCE      0001 (not supported)",
      "1:0:0,?: NOADDR  NO ADDRESS      9.99",
  };
  EXPECT_EQ(device.DeviceList, expected);
  ASSERT_GE(device.Lines.size(), 3u);
  EXPECT_EQ(device.Lines[0].Text, ">>> PTASPI32");
  EXPECT_EQ(device.Lines[1].Text, ">>> PICTORVALE SPTI  (SPTI 0)");
  EXPECT_EQ(device.Lines[1].Type, 1);
  EXPECT_EQ(device.HostAdapter, 254);  // the scan keeps the selection
  EXPECT_EQ(device.LastError, "");
}

TEST_F(DeviceScan, EntryCharactersSevenAndEightHoldTheDriveText) {
  AddDrive('K', true, 0, 0);
  TSCSIDevice device;
  device.InitializeASPI(true);
  ASSERT_EQ(device.DeviceList.size(), 1u);
  // "0:0:0," takes the first six characters, so the drive text starts at index 6. This works only
  // while adapter, target and LUN have one digit each.
  EXPECT_EQ(device.DeviceList[0].substr(6, 2), "K:");
}

TEST_F(DeviceScan, ConstructionScansWhenTheLayerIsLoaded) {
  AddDrive('D', true, 0, 0);
  // With the layer already loaded, the constructor fills DeviceList itself and InitializeASPI is
  // not needed.
  ASSERT_TRUE(LoadASPI(true));
  TSCSIDevice device;
  EXPECT_EQ(device.DeviceList.size(), 1u);
}

TEST_F(DeviceScan, SelectDriveLetterSetsModelFlags) {
  struct TCase {
    std::string Product;
    bool LinkSize, Immediate, DvdRw;
  };
  // The model is recognised inside the product field, not only at its start, as CRX800E after
  // "CD-RW" shows. DVR-103 and DVR-104 get both the immediate close and the DVD-RW flag, DVR-105
  // only the first. Each product is padded to its 16 characters.
  const TCase cases[] = {
      {"CRX175E         ", true, true, false},      {"CD-RW  CRX800E  ", true, true, false},
      {"CDRW321040X     ", false, false, false},    {"DVD-RW  DVR-103 ", false, true, true},
      {"DVD-RW  DVR-104 ", false, true, true},      {"DVD-RW  DVR-105 ", false, true, false},
  };
  for (const TCase& c : cases) {
    Machine.OS.Drives.clear();
    AddDrive('E', true, 0, 3, 5, "PIONEER " + c.Product + "1.00");
    TLoggedDevice device;
    int changes = 0;
    device.OnDeviceChange = [&](TSCSIDevice*) { ++changes; };
    device.InitializeASPI(true);
    ASSERT_TRUE(device.SelectDriveLetter('E'));
    // Selecting by letter gives a short id with a space where the list entry has a comma;
    // SelectDevice keeps the whole entry instead.
    EXPECT_EQ(device.DeviceID, "0:3:0 E:");
    EXPECT_EQ(device.Target, 3);
    EXPECT_EQ(device.LinkSizeQuirk, c.LinkSize) << c.Product;
    // This flag is global, not part of the device, so each selection has to write it: the third
    // model expects false straight after two that set it.
    EXPECT_EQ(CloseImmediate.load(), c.Immediate) << c.Product;
    EXPECT_EQ(device.DvdRwQuirk, c.DvdRw) << c.Product;
    EXPECT_EQ(device.DeviceType, 5);
    // A space is put between the three fields on top of their own padding, hence the two spaces
    // after PIONEER.
    EXPECT_EQ(device.DeviceDescription, "PIONEER  " + c.Product + " 1.00");
    // Counted from before the scan, so the scan itself must not report a device change.
    EXPECT_EQ(changes, 1);
    // The layer is shared by the process. Left loaded, it would make the next device scan during
    // its construction instead of starting afresh.
    SptiShutdown();
    ASPILoaded = false;
  }
}

TEST_F(DeviceScan, SelectDriveLetterWithoutDriveOrAddress) {
  AddDrive('F', false, 0, 0);
  TSCSIDevice device;
  device.InitializeASPI(true);
  EXPECT_FALSE(device.SelectDriveLetter('Q'));
  EXPECT_FALSE(device.SelectDriveLetter('F'));
  EXPECT_EQ(device.HostAdapter, 254);
}

TEST_F(DeviceScan, DescriptionReplacesControlBytes) {
  // The tab, the line feed and the final zero byte are each replaced by one space, so the fields
  // keep their widths. The explicit length of 28 is needed to include that zero byte.
  AddDrive('D', true, 0, 0, 5, std::string("ACME\tCO WRITER\n         2.0\0", 28));
  TSCSIDevice device;
  device.InitializeASPI(true);
  device.SelectDevice("0:0:0,D: ACME");
  EXPECT_EQ(device.DeviceDescription, "ACME CO  WRITER           2.0 ");
}

class Selection : public ::testing::Test {
 protected:
  TRecordingTransport Transport;
  TLoggedDevice Device;
  uint8_t InquiryType = 5;
  bool InquiryFails = false;

  void SetUp() override {
    // The lambda reads InquiryType and InquiryFails when a command arrives, so a test can change
    // the drive's answer between two selections without setting the hook again.
    TRecordingTransport::Answer = [this](TCommandRequest& request) {
      if (request.Block.CDB[0] == 0x12) {
        if (InquiryFails) return CheckCondition(request, 0x02, 0x3A, 0x00);
        // Inquiry data carries the device type in its first byte and the 28 characters of
        // identification from byte 8.
        request.Data[0] = InquiryType;
        std::memcpy(request.Data + 8, "VENDOR  PRODUCT         REV1", 28);
      }
      request.Block.Status = rsComplete;
    };
  }
};

TEST_F(Selection, EntryRules) {
  struct TCase {
    std::string Entry;
    uint8_t Type;
    bool Accepted;
    bool Line;
  };
  // The address is read from fixed places, so each number must be a single digit: "1:2:3" gives
  // adapter 1, target 2, LUN 3. Type 4 can be selected although the list marks it as not
  // supported. 0x85 is refused because the whole byte is compared, not just the low bits that
  // would give 5.
  const TCase cases[] = {
      {"", 5, false, false},
      {"0:0:", 5, false, true},
      {"10:0:0,D: X", 5, false, true},  // two-digit adapter: position 3 is ':'
      {"0:12:0,D: X", 5, false, true},
      {"a:0:0,D: X", 5, false, true},
      {"1:2:3,D: X", 5, true, false},
      {"0:0:0,?: X (not supported)", 4, true, false},
      {"0:0:0,D: DISK", 0, false, true},
      {"0:0:0,D: DISK", 0x85, false, true},  // qualifier bits set
  };
  for (const TCase& c : cases) {
    InquiryType = c.Type;
    Device.Lines.clear();
    // Starts from values no case expects, so a rejected entry has to reset them; left untouched,
    // they would show up as 7 and "old".
    Device.Select(7, 7, 7);
    Device.DeviceID = "old";
    Device.SelectDevice(c.Entry);
    if (c.Accepted) {
      EXPECT_EQ(Device.DeviceID, c.Entry);
      EXPECT_EQ(Device.HostAdapter, c.Entry[0] - '0');
      EXPECT_EQ(Device.Target, c.Entry[2] - '0');
      EXPECT_EQ(Device.Lun, c.Entry[4] - '0');
    } else {
      EXPECT_EQ(Device.DeviceID, "") << c.Entry;
      EXPECT_EQ(Device.DeviceDescription, "");
      EXPECT_EQ(Device.DeviceType, 0x7F);
      // 254 in all three fields means that no device is selected, as before the first selection.
      // Commands are then not sent at all.
      EXPECT_EQ(Device.HostAdapter, 254);
      EXPECT_EQ(Device.Target, 254);
      EXPECT_EQ(Device.Lun, 254);
    }
    ASSERT_EQ(Device.Lines.size(), c.Line ? 1u : 0u) << c.Entry;
    if (c.Line) {
      EXPECT_EQ(Device.Lines[0].Text, "INVALID DEVICE ID / NOT A CD OR DVD DRIVE");
      EXPECT_EQ(Device.Lines[0].Type, 0);
    }
  }
}

TEST_F(Selection, FailedInquiryRejectsEvenAfterAGoodDevice) {
  Device.SelectDevice("0:0:0,D: X");
  ASSERT_EQ(Device.HostAdapter, 0);
  InquiryFails = true;
  // A failed inquiry does not fall back to the device selected before, so later commands cannot
  // reach the wrong drive.
  Device.SelectDevice("0:1:0,E: Y");
  EXPECT_EQ(Device.HostAdapter, 254);
  EXPECT_EQ(Device.DeviceType, 0x7F);
}

TEST_F(Selection, CommandWithoutSelectedDeviceSendsNothing) {
  TCommandRequest request;
  request.Block.CDB[0] = 0x00;
  // Nothing reaches the transport and the request keeps its pending status, so the return value is
  // what tells the caller. LastError stays empty in this case, even when TestUnitReady returns
  // false.
  EXPECT_EQ(Device.ExecuteCommand(request, 5000), rsNothingSent);
  EXPECT_EQ(request.Block.Status, rsPending);
  EXPECT_TRUE(TRecordingTransport::Records.empty());
  EXPECT_FALSE(Device.TestUnitReady(5000));
  EXPECT_EQ(Device.LastError, "");
}

TEST_F(Selection, ScanWalksSevenAdaptersWhenZeroAreReportedAndNoneWhenTheInquiryFails) {
  std::vector<int> inquired;
  uint8_t status = rsComplete;
  // Receives the requests that are not commands to a drive; these do not appear in Records. Status
  // is captured by reference, so the second half of the test can make the same hook fail.
  TRecordingTransport::OtherRequest = [&](void* request) {
    auto& inquiry = *static_cast<THostAdapterInquiry*>(request);
    if (inquiry.Code != rcHostAdapterInquiry) return;
    inquired.push_back(inquiry.HostAdapter);
    inquiry.Status = status;
    inquiry.AdapterCount = 0;
  };
  InquiryType = 0;
  Device.InquireHostAdapter(0);
  // A reported count of zero is not believed: 7 adapters are assumed and the scan tries numbers 0
  // to 6.
  EXPECT_EQ(Device.HostAdapterCount, 7);
  // InquireHostAdapter has already recorded a 0 of its own, which would spoil the list expected
  // from the scan.
  inquired.clear();
  Device.ScanDevices();
  EXPECT_EQ(inquired, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  // Each adapter gets 64 commands, 448 in all; the adapter inquiries themselves are not among
  // them.
  EXPECT_EQ(TRecordingTransport::Records.size(), 7u * 64u);

  status = rsInvalidHostAdapter;
  Device.InquireHostAdapter(0);
  // A failed inquiry gives -1, which keeps the scan from asking any adapter, unlike the reported
  // zero above.
  EXPECT_EQ(Device.HostAdapterCount, -1);
  inquired.clear();
  Device.ScanDevices();
  EXPECT_TRUE(inquired.empty());
}

class Execution : public ::testing::Test {
 protected:
  TRecordingTransport Transport;
  TLoggedDevice Device;
  std::vector<int32_t> Waits;

  void SetUp() override {
    Device.Select(1, 10, 2);
    // Replaces the real wait: it notes the time asked for and returns false at once, meaning that
    // the command did not finish. Timeouts of many seconds are thus tested without waiting.
    Device.WaitCompletion = [this](TCompletionEvent&, int32_t Ms) {
      Waits.push_back(Ms);
      return false;
    };
  }
};

TEST_F(Execution, FillsAddressSenseLengthAndLunBits) {
  TCommandRequest request;
  request.Block.Flags = rfDataIn;
  request.Block.CDB[0] = 0x51;
  request.Block.CDB[1] = 0xFF;
  request.Block.CDBLength = 10;
  EXPECT_EQ(Device.ExecuteCommand(request, 0), 1);
  const TCommandBlock& sent = TRecordingTransport::Records.at(0).Block;
  EXPECT_EQ(sent.Code, rcExecute);
  EXPECT_EQ(sent.HostAdapter, 1);
  EXPECT_EQ(sent.Target, 10);
  EXPECT_EQ(sent.Lun, 2);
  EXPECT_EQ(sent.SenseLength, 32);
  // The top three bits of the second CDB byte are replaced by the LUN and the other five are kept:
  // 0xFF & 0x1F = 0x1F, and LUN 2 adds 0x40, which gives 0x5F.
  EXPECT_EQ(sent.CDB[1], 0x5F);
  EXPECT_EQ(sent.EventHandle, 0u);  // no completion event asked for
}

TEST_F(Execution, PendingRequestTimesOutAfterAtLeastTenSeconds) {
  std::vector<uint8_t> other;
  TRecordingTransport::OtherRequest = [&](void* request) {
    other.push_back(static_cast<uint8_t*>(request)[0]);
    auto& abort = *static_cast<TAbortRequest*>(request);
    EXPECT_NE(abort.Request, nullptr);
    // The abort request itself ends with an error here, and the command still has to be reported
    // as timed out.
    abort.Block.Status = rsError;
  };
  // Leaves the status pending, so ExecuteCommand has to go into the wait; the event must exist by
  // the time the request is sent.
  TRecordingTransport::Answer = [](TCommandRequest& request) { EXPECT_NE(request.Event, nullptr); };
  // 0 and 9999 are raised to 10000 milliseconds, while 10000 and 30000 are used as given.
  for (const int32_t timeout : {0, 9999, 10000, 30000}) {
    TCommandRequest request;
    request.Block.Flags = rfEventNotify;
    request.Block.CDB[0] = 0x2A;
    EXPECT_EQ(Device.ExecuteCommand(request, timeout), 1);
    EXPECT_EQ(request.Block.Status, rsError);
    EXPECT_EQ(request.Block.HostStatus, hsCommandTimeout);
    EXPECT_NE(request.Block.EventHandle, 0u);
    // A timeout shows only in the request's status fields: there is no error text and no debug
    // line, so callers have to check HostStatus.
    EXPECT_EQ(Device.LastError, "");
  }
  EXPECT_EQ(Waits, (std::vector<int32_t>{10000, 10000, 10000, 30000}));
  EXPECT_EQ(other, (std::vector<uint8_t>(4, rcAbort)));
  EXPECT_TRUE(Device.Lines.empty());
}

TEST_F(Execution, FailureTextAndLine) {
  uint8_t data[4] = {0x00, 0x12, 0xAB, 0xFF};
  TRecordingTransport::Answer = [](TCommandRequest& request) { CheckCondition(request, 0x05, 0x24, 0x00); };
  // With LUN 0 the second CDB byte stays 0x10 in the line; the LUN 2 of SetUp would turn it into
  // 0x50.
  Device.Select(1, 10, 0);
  TCommandRequest request;
  request.Block.Flags = 0x50;
  request.Block.CDBLength = 10;
  request.Block.CDB[0] = 0x55;
  request.Block.CDB[1] = 0x10;
  request.Block.CDB[8] = 4;
  request.Block.DataLength = 4;
  request.Data = data;
  Device.ExecuteCommand(request, 10000);
  EXPECT_EQ(Device.LastError, "ILLEGAL REQUEST (INVALID FIELD IN CDB)");
  EXPECT_FALSE(Device.Busy);
  EXPECT_EQ(Device.LastSense[2], 0x05);
  EXPECT_EQ(Device.LastSense[12], 0x24);
  ASSERT_EQ(Device.Lines.size(), 1u);
  EXPECT_EQ(Device.Lines[0].Type, 0);
  // The address is printed in hexadecimal, so target 10 appears as A. All 15 bytes after the
  // opcode are listed although CDBLength is 10, followed by the data behind the bar and the status
  // and sense values behind the equals sign.
  EXPECT_EQ(Device.Lines[0].Text,
            "<<< MODE SELECT (10)       (55) {50|0A} - 1:A:0 <04> [0004] "
            "10 00 00 00 00 00 00 04 00 00 00 00 00 00 00  | 00 12 AB FF "
            "= 00 02 70 05 ASC:24,ASQ:00 ILLEGAL REQUEST (INVALID FIELD IN CDB)");
}

TEST_F(Execution, DataDumpStopsAt257Bytes) {
  std::vector<uint8_t> data(300, 0x11);
  TRecordingTransport::Answer = [](TCommandRequest& request) { CheckCondition(request, 0x03, 0x0C, 0x00); };
  TCommandRequest request;
  request.Block.CDB[0] = 0x2A;
  request.Block.DataLength = 300;
  request.Data = data.data();
  Device.ExecuteCommand(request, 10000);
  ASSERT_EQ(Device.Lines.size(), 1u);
  const std::string& line = Device.Lines[0].Text;
  EXPECT_NE(line.find("[012C]"), std::string::npos);
  size_t dumped = 0;
  // Counts the dumped bytes by their text. The value 0x11 was not used for anything else in the
  // request, so each match is a data byte, and a step of three characters leads to the next one.
  // The length printed before them is still the full 300, or 012C.
  for (size_t at = line.find("11 "); at != std::string::npos; at = line.find("11 ", at + 3)) ++dumped;
  EXPECT_EQ(dumped, 257u);
}

TEST_F(Execution, FailureCases) {
  struct TCase {
    const char* Name;
    uint8_t Opcode;
    std::function<void(TCommandRequest&)> Answer;
    std::string Error;
    bool Busy;
    bool Line;
  };
  // Error text and debug line are decided separately. A code pair without a text is shown in
  // decimal, so 0x63,0x02 becomes (99,2). Test unit ready, inquiry and set speed fail without a
  // line because they fail routinely, yet LastError is set; a long write in progress is treated
  // the same way.
  const TCase cases[] = {
      {"pair without text", 0x2A, [](TCommandRequest& r) { CheckCondition(r, 0x05, 0x63, 0x02); },
       "ILLEGAL REQUEST (99,2)", false, true},
      {"no additional length", 0x2A,
       [](TCommandRequest& r) {
         CheckCondition(r, 0x03, 0x0C, 0x00);
         // The additional length says how much sense data follows this byte. At zero the code pair
         // behind it does not count, and only the text of the sense key remains.
         r.Block.Sense[7] = 0;
       },
       "MEDIUM ERROR", false, true},
      {"no sense at all", 0x2A,
       [](TCommandRequest& r) {
         r.Block.Status = rsError;
         r.Block.TargetStatus = tsCheckCondition;
       },
       "", false, true},
      {"key 9 stays check condition", 0x2A, [](TCommandRequest& r) { CheckCondition(r, 0x09, 0x00, 0x00); },
       "CHECK CONDITION (NO ADDITIONAL SENSE INFORMATION)", false, true},
      {"busy target", 0x2A,
       [](TCommandRequest& r) {
         r.Block.Status = rsError;
         r.Block.TargetStatus = tsBusy;
       },
       "TARGET BUSY", true, true},
      {"long write in progress", 0x2A, [](TCommandRequest& r) { CheckCondition(r, 0x02, 0x04, 0x08); },
       "NOT READY (LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS)", false, false},
      {"routine test unit ready", 0x00, [](TCommandRequest& r) { CheckCondition(r, 0x02, 0x3A, 0x00); },
       "NOT READY (MEDIUM NOT PRESENT)", false, false},
      {"routine inquiry", 0x12, [](TCommandRequest& r) { r.Block.Status = rsNoDevice; }, "NO DEVICE", false, false},
      {"routine set cd speed", 0xBB, [](TCommandRequest& r) { CheckCondition(r, 0x05, 0x24, 0x00); },
       "ILLEGAL REQUEST (INVALID FIELD IN CDB)", false, false},
      {"complete", 0x2A, [](TCommandRequest& r) { r.Block.Status = rsComplete; }, "", false, false},
  };
  for (const TCase& c : cases) {
    Device.Lines.clear();
    // Set to the opposite of the expected value, so the test fails unless ExecuteCommand writes
    // Busy on success as well as on failure.
    Device.Busy = !c.Busy;
    TRecordingTransport::Answer = c.Answer;
    TCommandRequest request;
    request.Block.CDB[0] = c.Opcode;
    Device.ExecuteCommand(request, 10000);
    EXPECT_EQ(Device.LastError, c.Error) << c.Name;
    EXPECT_EQ(Device.Busy, c.Busy) << c.Name;
    EXPECT_EQ(Device.Lines.size(), c.Line ? 1u : 0u) << c.Name;
  }
}

TEST_F(Execution, SuccessClearsThePreviousFailure) {
  TRecordingTransport::Answer = [](TCommandRequest& r) { CheckCondition(r, 0x02, 0x04, 0x01); };
  EXPECT_FALSE(Device.TestUnitReady(5000));
  EXPECT_EQ(Device.LastSense[12], 0x04);
  TRecordingTransport::Answer = [](TCommandRequest& r) { r.Block.Status = rsComplete; };
  EXPECT_TRUE(Device.TestUnitReady(5000));
  EXPECT_EQ(Device.LastError, "");
  // After a success the whole sense buffer is zero again, so code that looks at LastSense later
  // does not act on the earlier failure.
  EXPECT_EQ(Device.LastSense, (std::array<uint8_t, 33>{}));
}

TEST_F(Execution, DebugWindowReceivesLines) {
  struct TWindow : TDebugWindow {
    std::vector<std::string> Lines;
    void AddLine(const std::string& Line) override { Lines.push_back(Line); }
  } window;
  // The window is served in addition to the OnDebugMessage handler, not in its place. It receives
  // the text alone; the type reaches only the handler.
  Device.DebugWindow = &window;
  Device.PostDebugMessage("hello", 3);
  EXPECT_EQ(window.Lines, std::vector<std::string>{"hello"});
  ASSERT_EQ(Device.Lines.size(), 1u);
  EXPECT_EQ(Device.Lines[0].Type, 3);
}

}  // namespace

} // namespace pv
