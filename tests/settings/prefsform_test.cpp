// The preferences dialog on the offscreen platform: what it shows from the settings and the
// drives, and what it stores on OK (nothing on Cancel).
#include "settings/prefsform.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "../device/transport_fakes.h"
#include "device/scsidevice.h"
#include "temp_folder.h"

namespace pv {
namespace {

// Answers MODE SENSE of the capabilities page as a drive that writes CD-R.
bool WritesCDR(TPassThroughCommand& command)
{
  // No sense data is handed back, and true is returned on both paths, so commands other than the
  // one below also pass, with their buffer untouched.
  command.SenseLength = 0;
  // 0x5A is MODE SENSE(10). The low six bits of byte 2 hold the page code and the upper two the
  // kind of values asked for, so the mask lets 0x2A and 0x6A both match page 0x2A.
  if (command.CDB[0] != 0x5A || (command.CDB[2] & 0x3F) != 0x2A) return true;
  // The lines below write up to index 11, so the caller's buffer has to hold at least 12 bytes.
  std::memset(command.Data, 0, command.DataLength);
  command.Data[1] = 0x1E;
  // The page follows the eight-byte header: its code at 8, its length of 20 at 9. Its byte 3,
  // where bit 0 stands for writing CD-R, therefore lands at 11.
  command.Data[8] = 0x2A;
  command.Data[9] = 0x14;
  command.Data[11] = 0x01;  // writes CD-R
  return true;
}

// Gives each test its own settings folder, fake machine and drive layer. A test stores settings,
// opens the form on them, works its widgets and reads the outcome through a new TPrefs, which
// loads what is stored at that moment.
class PrefsForm : public testing::Test {
protected:
  // The members exist before this body runs, so FConfig already has its folder. The last argument
  // overwrites the value an earlier test left in the environment.
  PrefsForm() { ::setenv("XDG_CONFIG_HOME", FConfig.Path().c_str(), 1); }

  // Loads the stored settings first, so fields that the change doesn't touch keep their values
  // from earlier calls in the same test.
  static void Store(const std::function<void(TPrefs&)>& change)
  {
    TPrefs prefs;
    change(prefs);
    prefs.Save();
  }

  // A machine with a reader D: and writers E: and F:, or the given drives.
  void UseDrives(std::vector<TFakeDrive> drives)
  {
    // The drives have to be in place before the layer starts, as it looks for them then. A failed
    // ASSERT here leaves this helper only, not the test that called it.
    Machine.OS.Drives = std::move(drives);
    ASSERT_TRUE(Device.InitializeASPI(true));
  }
  static std::vector<TFakeDrive> ReaderAndWriters()
  {
    // The identity text has fixed columns as in an INQUIRY answer: 8 characters of vendor, 16 of
    // model, 4 of revision. The reader has no command handler, so nothing claims that it can
    // write.
    TFakeDrive reader{'D', true, {0, 0, 0, 0}, 5, "READER  CD-ROM          1.00", {}};
    TFakeDrive writerE{'E', true, {0, 0, 1, 0}, 5, "BURNCO  WRITER ONE      2.00", WritesCDR};
    TFakeDrive writerF{'F', true, {0, 0, 2, 0}, 5, "BURNCO  WRITER TWO      3.00", WritesCDR};
    return {reader, writerE, writerF};
  }

  void Open(TSCSIDevice* device, TScanSources sources = {})
  {
    // A null device stands for a machine without a drive layer. The form has no parent, so Form is
    // its only owner, and assigning a new one destroys the form of the previous round.
    Form = std::make_unique<TPrefsForm>(nullptr, device, "/default/base/", std::move(sources));
    Form->show();
    QTest::qWait(10);  // the first activation lists the scanners
  }

  std::vector<std::string> Items(const QComboBox* box) const
  {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
  }

  // Members are destroyed in reverse order, so the form goes before the device it was given a
  // pointer to, and the device before the machine.
  TFakeMachine Machine;
  TSCSIDevice Device;
  std::unique_ptr<TPrefsForm> Form;

private:
  TTempFolder FConfig;
};

TEST_F(PrefsForm, QualityInTenthsOfTheUpDown)
{
  // The stored percentage is divided by ten without rounding and held within 1 to 10: 75 gives 7,
  // 5 would give 0 and becomes 1, 250 would give 25 and becomes 10. OK stores ten times the
  // position, so 75 comes back as 70 even when nobody touched the control.
  const struct {
    int Stored, Position, Saved;
  } cases[] = {{75, 7, 70}, {5, 1, 10}, {100, 10, 100}, {250, 10, 100}};
  for (const auto& c : cases) {
    Store([&c](TPrefs& prefs) { prefs.Quality = c.Stored; });
    Open(nullptr);
    EXPECT_EQ(Form->udQuality->value(), c.Position) << c.Stored;
    EXPECT_EQ(Form->edQuality->text().toInt(), c.Position);
    EXPECT_TRUE(Form->edQuality->isReadOnly());
    Form->btnOk->click();
    EXPECT_EQ(TPrefs().Quality, c.Saved) << c.Stored;
  }
  // The last case left 100 stored, so the form opens at 10 and one step down saves 90.
  Open(nullptr);
  Form->udQuality->stepDown();
  Form->btnOk->click();
  EXPECT_EQ(TPrefs().Quality, 90);
}

TEST_F(PrefsForm, WritersAreTheDrivesThatWriteCDR)
{
  UseDrives(ReaderAndWriters());
  // The second writer is stored, so a form that simply picked the first entry would fail.
  Store([](TPrefs& prefs) { prefs.CDRDrive = "F:"; });
  Open(&Device);
  EXPECT_EQ(Items(Form->cbxCDR), (std::vector<std::string>{"E:", "F:"}));
  EXPECT_EQ(Form->cbxCDR->currentText(), "F:");
  // Drive, vendor, model and revision as words, the whole text in view.
  EXPECT_EQ(Form->lblCDDesc->text(), "F: BURNCO WRITER TWO 3.00");
  EXPECT_LE(Form->lblCDDesc->fontMetrics().horizontalAdvance(Form->lblCDDesc->text()), Form->lblCDDesc->width());
  // Choosing another writer has to change the description at once, before OK.
  Form->cbxCDR->setCurrentIndex(0);
  EXPECT_EQ(Form->lblCDDesc->text(), "E: BURNCO WRITER ONE 2.00");
  Form->btnOk->click();
  EXPECT_EQ(TPrefs().CDRDrive, "E:");

  // A stored writer that is gone: the first one is offered.
  Store([](TPrefs& prefs) { prefs.CDRDrive = "Z:"; });
  Open(&Device);
  EXPECT_EQ(Form->cbxCDR->currentText(), "E:");
}

// Fields that fill their whole width, as the emulated recorder's do, show apart and in full.
TEST_F(PrefsForm, WriterDescriptionShowsInFull)
{
  // The vendor fills its 8 characters, leaving no blank before the model. The text must be cut by
  // column and then trimmed: "PICTORVL", "EMULATED WRITER " and "1.0 ".
  UseDrives({{'Y', true, {0, 0, 3, 0}, 5, "PICTORVLEMULATED WRITER 1.0 ", WritesCDR}});
  Open(&Device);
  EXPECT_EQ(Form->lblCDDesc->text(), "Y: PICTORVL EMULATED WRITER 1.0");
  EXPECT_EQ(Form->lblCDDesc->toolTip(), "Y: PICTORVL EMULATED WRITER 1.0");
  EXPECT_LE(Form->lblCDDesc->fontMetrics().horizontalAdvance(Form->lblCDDesc->text()), Form->lblCDDesc->width());
}

TEST_F(PrefsForm, WithoutACDRWriterOkStoresNoWriter)
{
  const std::vector<TFakeDrive> readerOnly{ReaderAndWriters()[0]};
  const struct {
    bool Drives;
    const char* Name;
  } cases[] = {{true, "only a reader"}, {false, "no drive layer"}};
  for (const auto& c : cases) {
    // The second round passes no device at all, since the layer started by the first round is
    // still running with its reader.
    if (c.Drives) UseDrives(readerOnly);
    // A writer is stored beforehand, so the empty value after OK shows that it was cleared and not
    // just never set.
    Store([](TPrefs& prefs) { prefs.CDRDrive = "D:"; });
    Open(c.Drives ? &Device : nullptr);
    EXPECT_FALSE(Form->cbxCDR->isEnabled()) << c.Name;
    EXPECT_FALSE(Form->lblCDR->isEnabled()) << c.Name;
    Form->btnOk->click();
    EXPECT_EQ(TPrefs().CDRDrive, "") << c.Name;
  }
}

TEST_F(PrefsForm, ScannerSources)
{
  // A plain vector turns into a filled optional, which means that the search is over and the list
  // is complete.
  const TScanSources sources = [] { return std::vector<std::string>{"test:0", "test:1"}; };
  const struct {
    std::string Stored;
    int Selected;
    std::string Saved;
  } cases[] = {{"test:1", 1, "test:1"}, {"", 0, "test:0"}, {"gone:0", -1, ""}};
  // A source still in the list is selected and kept, and an empty setting takes the first. One
  // that is gone selects nothing (-1) instead of silently moving to another scanner, and OK then
  // stores an empty source.
  for (const auto& c : cases) {
    Store([&c](TPrefs& prefs) { prefs.ScanSource = c.Stored; });
    Open(nullptr, sources);
    EXPECT_EQ(Items(Form->cbxScanners), (std::vector<std::string>{"test:0", "test:1"}));
    EXPECT_EQ(Form->cbxScanners->currentIndex(), c.Selected) << c.Stored;
    Form->btnOk->click();
    EXPECT_EQ(TPrefs().ScanSource, c.Saved) << c.Stored;
  }
  // Still being looked for: the list says so, and OK before it arrives keeps the stored source.
  Store([](TPrefs& prefs) { prefs.ScanSource = "test:1"; });
  bool known = false;
  // An empty optional means the search is still running, unlike an empty vector, which would mean
  // that no scanner was found. The flag is captured by reference, so the test can end the search
  // while the form is open.
  const TScanSources later = [&known]() -> std::optional<std::vector<std::string>> {
    if (!known) return std::nullopt;
    return std::vector<std::string>{"test:0", "test:1"};
  };
  Open(nullptr, later);
  EXPECT_EQ(Items(Form->cbxScanners), std::vector<std::string>{"Looking for scanners..."});
  EXPECT_FALSE(Form->cbxScanners->isEnabled());
  Form->btnOk->click();
  EXPECT_EQ(TPrefs().ScanSource, "test:1");
  Open(nullptr, later);
  // The flag has to change before the form is told, so that the form gets the list and not another
  // empty optional.
  known = true;
  Form->ScanSourcesFound();
  EXPECT_TRUE(Form->cbxScanners->isEnabled());
  EXPECT_EQ(Items(Form->cbxScanners), (std::vector<std::string>{"test:0", "test:1"}));
  EXPECT_EQ(Form->cbxScanners->currentIndex(), 1);
  Form->btnOk->click();
  // Without a scanner service the list is empty and OK clears the source.
  Store([](TPrefs& prefs) { prefs.ScanSource = "test:1"; });
  Open(nullptr);
  EXPECT_EQ(Form->cbxScanners->count(), 0);
  Form->btnOk->click();
  EXPECT_EQ(TPrefs().ScanSource, "");
}

TEST_F(PrefsForm, BaseFolderFromTheChooser)
{
  Open(nullptr);
  EXPECT_EQ(Form->edStorage->text(), "/default/base/");  // no base folder set yet
  TTempFolder chosen;
  // The click below stays inside the chooser's own event loop until it closes, so the answer must
  // be scheduled before it.
  QTimer::singleShot(50, [&chosen] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Base Storage Folder");
    dialog->setDirectory(QString::fromStdString(chosen.Path()));
    // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call through
    // the base still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
  });
  Form->btnDirSelect->click();
  EXPECT_EQ(Form->edStorage->text().toStdString(), chosen.Path());
  Form->btnOk->click();
  EXPECT_EQ(TPrefs().BaseDir, chosen.Path());

  Open(nullptr);
  EXPECT_EQ(Form->edStorage->text().toStdString(), chosen.Path());
}

TEST_F(PrefsForm, CancelAndEscapeStoreNothing)
{
  UseDrives(ReaderAndWriters());
  // Each stored value differs from what the loop sets in the form, so a field saved by mistake
  // would show.
  Store([](TPrefs& prefs) {
    prefs.CDRDrive = "E:";
    prefs.ScanSource = "test:0";
    prefs.BaseDir = "/photos";
    prefs.Quality = 80;
  });
  // The second round relies on the same stored settings, which the first must have left alone.
  for (const bool escape : {false, true}) {
    Open(&Device, [] { return std::vector<std::string>{"test:0", "test:1"}; });
    Form->cbxCDR->setCurrentIndex(1);
    Form->cbxScanners->setCurrentIndex(1);
    Form->udQuality->setValue(3);
    QTimer::singleShot(50, [] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->setDirectory("/");
      static_cast<QDialog*>(dialog)->accept();
    });
    Form->btnDirSelect->click();
    if (escape) QTest::keyClick(Form.get(), Qt::Key_Escape);
    else Form->btnCancel->click();
    EXPECT_FALSE(Form->isVisible());
    const TPrefs prefs;
    EXPECT_EQ(prefs.CDRDrive, "E:");
    EXPECT_EQ(prefs.ScanSource, "test:0");
    EXPECT_EQ(prefs.BaseDir, "/photos");
    EXPECT_EQ(prefs.Quality, 80);
  }
}

TEST_F(PrefsForm, EnterConfirmsWhereverTheFocusIs)
{
  // Return on a focused button of a dialog would normally press that button, so Cancel and the
  // folder button are the telling cases here.
  const std::function<QWidget*(TPrefsForm&)> focused[] = {
      [](TPrefsForm& form) -> QWidget* { return &form; },
      [](TPrefsForm& form) -> QWidget* { return form.btnCancel; },
      [](TPrefsForm& form) -> QWidget* { return form.btnDirSelect; },
      [](TPrefsForm& form) -> QWidget* { return form.udQuality; },
      [](TPrefsForm& form) -> QWidget* { return form.edStorage; },
  };
  for (const auto& target : focused) {
    // The previous round stored 50, so without this reset a round that saved nothing would pass.
    Store([](TPrefs& prefs) { prefs.Quality = 80; });
    Open(nullptr);
    Form->udQuality->setValue(5);
    QWidget* widget = target(*Form);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Return);
    EXPECT_FALSE(Form->isVisible()) << widget->metaObject()->className();
    EXPECT_EQ(TPrefs().Quality, 50) << widget->metaObject()->className();
  }
}

TEST_F(PrefsForm, EntryPointOffersWritersOnlyWithADriveLayer)
{
  // ShowPrefsDialog returns only when its form closes, so the timer is what finds the form and
  // presses OK.
  QTimer::singleShot(50, [] {
    auto* form = qobject_cast<TPrefsForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->cbxCDR->isEnabled());
    form->btnOk->click();
  });
  EXPECT_TRUE(ShowPrefsDialog(nullptr, Device, "/default/base/"));  // the layer never started
}

} // namespace
} // namespace pv
