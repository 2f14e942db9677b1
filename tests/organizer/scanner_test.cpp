// Scanning: the frames a scanner delivers, and SANE's own "test" backend as a real source.
#include <cstdlib>
#include <dlfcn.h>
#include <cstring>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <sane/sane.h>

#include "organizer/scanframe.h"
#include "organizer/scanner.h"
#include "temp_folder.h"

namespace pv {
namespace {

std::string Bytes(std::initializer_list<int> values)
{
  std::string bytes;
  for (const int v : values) bytes.push_back(char(v));
  return bytes;
}

std::string Words(std::initializer_list<uint16_t> values)
{
  std::string bytes(values.size() * 2, '\0');
  std::memcpy(bytes.data(), std::data(values), bytes.size());  // the machine's byte order, as SANE sends
  return bytes;
}

TEST(ScanFrame, SingleFramesOfEveryDepth)
{
  struct TCase {
    const char* Name;
    TScanFrame Frame;
    std::string Data;
    std::vector<TColor32> Expected;  // row by row
    int Width;
  };
  const TCase cases[] = {
      {"gray 8", {TScanChannels::Gray, 3, 3, 1, 8}, Bytes({0, 128, 255}), {0xFF000000, 0xFF808080, 0xFFFFFFFF}, 3},
      {"lineart: a set bit is black", {TScanChannels::Gray, 1, 3, 1, 1}, Bytes({0b10100000}),
       {0xFF000000, 0xFFFFFFFF, 0xFF000000}, 3},
      {"gray 16 keeps the high byte", {TScanChannels::Gray, 4, 2, 1, 16}, Words({0x12FF, 0xFF00}),
       {0xFF121212, 0xFFFFFFFF}, 2},
      {"rgb 8", {TScanChannels::Rgb, 6, 2, 1, 8}, Bytes({1, 2, 3, 4, 5, 6}), {0xFF010203, 0xFF040506}, 2},
      {"padded lines", {TScanChannels::Gray, 4, 2, 2, 8}, Bytes({1, 2, 9, 9, 3, 4, 9, 9}),
       {0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404}, 2},
      {"unknown length keeps whole lines", {TScanChannels::Gray, 2, 2, -1, 8}, Bytes({1, 2, 3, 4, 5}),
       {0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404}, 2},
      {"more bytes than lines", {TScanChannels::Gray, 2, 2, 1, 8}, Bytes({1, 2, 3, 4}), {0xFF010101, 0xFF020202}, 2},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TBitmap32 image;
    std::string error;
    ASSERT_TRUE(StoreScanFrame(test.Frame, test.Data, true, image, error)) << error;
    ASSERT_EQ(image.Width(), test.Width);
    ASSERT_EQ(image.PixelCount(), test.Expected.size());
    for (size_t i = 0; i < test.Expected.size(); ++i) EXPECT_EQ(image.Bits()[i], test.Expected[i]) << i;
  }
}

TEST(ScanFrame, SeparateColourFramesMakeOnePicture)
{
  TBitmap32 image;
  std::string error;
  ASSERT_TRUE(StoreScanFrame({TScanChannels::Red, 2, 2, 1, 8}, Bytes({10, 20}), true, image, error));
  ASSERT_TRUE(StoreScanFrame({TScanChannels::Green, 2, 2, 1, 8}, Bytes({30, 40}), false, image, error));
  ASSERT_TRUE(StoreScanFrame({TScanChannels::Blue, 2, 2, 1, 8}, Bytes({50, 60}), false, image, error));
  EXPECT_EQ(image.Pixel(0, 0), ARGB(255, 10, 30, 50));
  EXPECT_EQ(image.Pixel(1, 0), ARGB(255, 20, 40, 60));
  EXPECT_FALSE(StoreScanFrame({TScanChannels::Blue, 3, 3, 1, 8}, Bytes({1, 2, 3}), false, image, error));
  EXPECT_FALSE(error.empty());
}

TEST(ScanFrame, UnusableDescriptionsAndDataAreRefused)
{
  struct TCase {
    const char* Name;
    TScanFrame Frame;
    std::string Data;
  };
  const TCase cases[] = {
      {"depth 4", {TScanChannels::Gray, 2, 4, 1, 4}, Bytes({1, 2})},
      {"line shorter than its pixels", {TScanChannels::Rgb, 5, 2, 1, 8}, Bytes({1, 2, 3, 4, 5})},
      {"no pixels", {TScanChannels::Gray, 1, 0, 1, 8}, Bytes({1})},
      {"negative line length", {TScanChannels::Gray, -4, 2, 1, 8}, Bytes({1, 2})},
      {"too many pixels", {TScanChannels::Gray, 1 << 20, 1 << 20, 1 << 20, 8}, Bytes({1})},
      {"no complete line", {TScanChannels::Gray, 4, 4, 1, 8}, Bytes({1, 2, 3})},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TBitmap32 image(3, 3);
    std::string error;
    EXPECT_FALSE(StoreScanFrame(test.Frame, test.Data, true, image, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(ScanFrameLimit({TScanChannels::Gray, 1 << 20, 1 << 20, 1 << 20, 8}), 0u);
  EXPECT_EQ(ScanFrameLimit({TScanChannels::Gray, 4, 3, 10, 8}), 40u);
  EXPECT_EQ(ScanFrameLimit({TScanChannels::Gray, 4, 4, -1, 8}), size_t(MaxBitmapPixels));
}

// SANE's test backend keeps its read buffer when a scan is cancelled mid-read.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libsane-test\n";
}

// SANE with only its "test" backend, configured in a folder of the tests' own. SANE reads
// the folder's name once per process, so all tests share one.
class SaneTest : public testing::Test {
protected:
  static void SetUpTestSuite()
  {
    std::ofstream(ConfigFolder() + "/dll.conf") << "test\n";
    SetReaderDelay(1000);
    ::setenv("SANE_CONFIG_DIR", ConfigFolder().c_str(), 1);
    // The backend stays loaded after sane_exit, so a leak inside it is reported under its own
    // name, which the suppression below knows. It lies in sane/ beside libsane.
    Dl_info libsane{};
    if (dladdr(reinterpret_cast<void*>(&sane_init), &libsane) && libsane.dli_fname) {
      const std::string dir = std::string(libsane.dli_fname).substr(0, std::string(libsane.dli_fname).rfind('/'));
      dlopen((dir + "/sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
  }

  // The backend reads 4 KB per sane_read; its reader thread sleeps this long after each 64 KB it
  // hands over. Read again at every sane_init.
  static void SetReaderDelay(int microseconds)
  {
    std::ofstream(ConfigFolder() + "/test.conf")
        << "read-limit true\nread-limit-size 4096\nread-delay true\nread-delay-duration " << microseconds << "\n";
  }

  // Runs answer on the next modal dialog; records that one showed.
  void AnswerNext(std::function<void(QDialog*)> answer)
  {
    FTimer.disconnect();
    FTimer.callOnTimeout([this, answer] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      FTimer.stop();
      ++Dialogs;
      answer(dialog);
    });
    FTimer.start(5);
  }

  int Dialogs = 0;

private:
  // Made when the suite first needs it, not at every start of the test program.
  static const std::string& ConfigFolder()
  {
    static TTempFolder config;
    return config.Path();
  }
  QTimer FTimer;
};

TEST_F(SaneTest, ListsTheLocalTestDevicesByVendorAndModel)
{
  const std::vector<TScanSource> sources = MakeSaneScanner()->Sources(false);
  ASSERT_GE(sources.size(), 2u);
  EXPECT_EQ(sources[0].Name, "test:0");
  // Both devices are the same model, so the device name tells them apart.
  EXPECT_EQ(sources[0].Label, "Noname frontend-tester (test:0)");
  EXPECT_EQ(sources[1].Label, "Noname frontend-tester (test:1)");
}

TEST_F(SaneTest, ScansOneImageAfterTheOptionsDialog)
{
  auto scanner = MakeSaneScanner();
  AnswerNext([](QDialog* dialog) {
    auto* mode = dialog->findChild<QComboBox*>("mode");
    ASSERT_NE(mode, nullptr);
    mode->setCurrentText("Color");
    auto* resolution = dialog->findChild<QDoubleSpinBox*>("resolution");
    ASSERT_NE(resolution, nullptr);
    resolution->setValue(75);
    dialog->accept();
  });
  TBitmap32 image;
  ASSERT_TRUE(scanner->Acquire("test:0", nullptr, image)) << scanner->LastError();
  EXPECT_EQ(Dialogs, 1);
  EXPECT_EQ(image.Width(), 236) << "80 mm at 75 dpi";
  EXPECT_EQ(image.Height(), 295);
  EXPECT_EQ(AlphaComponent(image.Pixel(0, 0)), 255);
}

TEST_F(SaneTest, CancelAndMissingDevicesScanNothing)
{
  auto scanner = MakeSaneScanner();
  AnswerNext([](QDialog* dialog) { dialog->reject(); });
  TBitmap32 image;
  EXPECT_FALSE(scanner->Acquire("", nullptr, image)) << "the first source, cancelled";
  EXPECT_EQ(Dialogs, 1);
  EXPECT_TRUE(scanner->LastError().empty());
  EXPECT_TRUE(image.Empty());

  EXPECT_FALSE(scanner->Acquire("nosuch:0", nullptr, image));
  EXPECT_EQ(Dialogs, 1) << "no dialog without a device";
  EXPECT_FALSE(scanner->LastError().empty());
}

TEST_F(SaneTest, CancelDuringTheScanStopsItAndSaysSo)
{
  auto scanner = MakeSaneScanner();
  // The backend's reader thread is killed outright on a cancel: caught inside the allocator as it
  // ends on the closed pipe, it would leave the allocator locked for good. So the reader sleeps
  // 200 ms after each hand-over, and the cancel comes once the first data has arrived.
  SetReaderDelay(200000);
  QTimer cancel;
  cancel.callOnTimeout([&cancel] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->value() > 0) {
        cancel.stop();
        progress->findChild<QPushButton*>()->click();
      }
  });
  AnswerNext([&cancel](QDialog* dialog) {
    dialog->findChild<QComboBox*>("mode")->setCurrentText("Gray");
    dialog->findChild<QDoubleSpinBox*>("resolution")->setValue(300);  // 1.1 MB: 17 hand-overs
    dialog->accept();
    cancel.start(20);
  });
  TBitmap32 image;
  EXPECT_FALSE(scanner->Acquire("test:0", nullptr, image));
  EXPECT_EQ(scanner->LastError(), "The scan was cancelled.");
  EXPECT_TRUE(image.Empty());
  SetReaderDelay(1000);
}

} // namespace
} // namespace pv
