// The CD window on the offscreen platform: capacity, space figures, moving albums, and writes
// to an ISO file and to an emulated CD-R, with its questions answered by the test.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "cd_fixture.h"
#include "cdcreate/albumlistbox.h"
#include "cdcreate/cdform.h"
#include "cdcreate/cdsizeform.h"
#include "cdcreate/space.h"
#include "settings/prefs.h"
#include "webviewer/albumscript.h"
#include "../gui_main.h"

namespace pv {
namespace {

std::string Contents(const std::string& file)
{
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(file, bytes)) << file;
  return bytes;
}

uint32_t Le32(const std::string& bytes, size_t at)
{
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

// The dates of directory records below the directory at sector extent, of size bytes, zeroed.
void ZeroRecordDates(std::string& image, uint32_t extent, uint32_t size, std::set<uint32_t>& seen)
{
  if (!seen.insert(extent).second) return;
  const size_t start = size_t(extent) * 2048;
  for (size_t at = start; at < start + size && at < image.size();) {
    const auto length = static_cast<uint8_t>(image[at]);
    if (length == 0) {
      at = (at / 2048 + 1) * 2048;  // records do not cross a sector
      continue;
    }
    std::fill_n(image.begin() + static_cast<long>(at + 18), 7, '\0');
    const bool directory = image[at + 25] & 2;
    const bool selfOrParent = image[at + 32] == 1 && static_cast<uint8_t>(image[at + 33]) <= 1;
    if (directory && !selfOrParent) ZeroRecordDates(image, Le32(image, at + 2), Le32(image, at + 10), seen);
    at += length;
  }
}

// An ISO image with every date zeroed: those of the volume descriptors and of every record of
// both trees.
std::string WithoutDates(std::string image)
{
  std::set<uint32_t> seen;
  for (size_t sector = 16; (sector + 1) * 2048 <= image.size(); ++sector) {
    const size_t d = sector * 2048;
    const auto type = static_cast<uint8_t>(image[d]);
    if (type == 255) break;
    if (type != 1 && type != 2) continue;
    std::fill_n(image.begin() + static_cast<long>(d + 813), 68, '\0');
    std::fill_n(image.begin() + static_cast<long>(d + 156 + 18), 7, '\0');
    ZeroRecordDates(image, Le32(image, d + 156 + 2), Le32(image, d + 156 + 10), seen);
  }
  return image;
}

class CDForm : public CDFixture {
protected:
  CDForm()
  {
    ::setenv("HOME", FHome.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (FHome.Path() + "/config").c_str(), 1);
    Burner.Sleep = [](int32_t) {};
    MakeAlbum("Holiday 2004", {"p1.jpg", "p2.jpg"}, "a.alb", 0);
    MakeAlbum("Garden", {"p3.jpg", "p1.jpg"}, "b.alb", 1);
    MakeAlbum("Empty", {}, "c.alb", 2);
  }
  ~CDForm() override
  {
    if (Form) Form->hide();
    Form.reset();
    while (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
  }

  static void SetWriter(const std::string& drive)
  {
    TPrefs prefs;
    prefs.CDRDrive = drive;
    prefs.Save();
  }

  // Shows the window; answer handles the question of its first activation, which a window
  // whose drive holds a writable disc does not ask (answer null).
  void Open(std::function<void(QWidget*)> answer, const std::string& viewer = {})
  {
    Form = std::make_unique<TCDForm>(nullptr, Burner, AlbumDir(), ImageDir(), ThumbDir(),
                                     viewer.empty() ? ViewerFile() : viewer);
    if (!answer) {
      Form->show();
      // The first activation ends with the figures in megabytes.
      ASSERT_TRUE(QTest::qWaitFor([this] { return Form->lblUsed->text().endsWith("MB"); }, 10000));
      return;
    }
    bool answered = false;
    AnswerNext([&answered, answer](QWidget* dialog) {
      answer(dialog);
      answered = true;
    });
    Form->show();
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 10000));
    QTest::qWait(20);
  }

  void AnswerNext(std::function<void(QWidget*)> answer) { AnswerNextModal(nullptr, std::move(answer)); }

  // The answer to a message box: records its caption and text, presses button.
  std::function<void(QWidget*)> Press(QMessageBox::StandardButton button)
  {
    return [this, button](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr) << dialog->metaObject()->className();
      Asked.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
      box->button(button)->click();
    };
  }

  static std::function<void(QWidget*)> SizeAnswer(const QString& size, bool ok)
  {
    return [size, ok](QWidget* dialog) {
      auto* form = qobject_cast<TCDSizeForm*>(dialog);
      ASSERT_NE(form, nullptr) << dialog->metaObject()->className();
      form->edCDSize->setText(size);
      (ok ? form->btnOk : form->btnCancel)->click();
    };
  }

  std::vector<std::string> Titles(const TAlbumListBox* list) const
  {
    std::vector<std::string> titles;
    for (const TAlbum* album : list->Albums()) titles.push_back(album->Title);
    return titles;
  }

  std::string Message() const { return Form->lblMessage->text().toStdString(); }
  // Errors stand out in red; results and progress do not.
  bool MessageInRed() const { return Form->lblMessage->palette().color(QPalette::WindowText) == QColor(Qt::red); }
  bool BarFull() const { return Form->FProgress->value() == Form->FProgress->maximum(); }

  static std::function<void(QWidget*)> SaveAs(const std::string& isoFile)
  {
    return [isoFile](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      // Typed into the name field, as the user would.
      auto* name = files->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(isoFile));
      static_cast<QDialog*>(files)->accept();
    };
  }

  // Clicks "Write CD" and waits for the end of the write; the window's last message.
  std::string Write(const std::string& isoFile = {})
  {
    if (!isoFile.empty()) AnswerNext(SaveAs(isoFile));
    Form->btnBurn->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return Form->btnClose->isEnabled(); }, 60000));
    return Message();
  }

  TDiscBurner Burner;
  std::unique_ptr<TCDForm> Form;
  std::vector<std::string> Asked;

private:
  TTempFolder FHome;
};

TEST_F(CDForm, WithoutWriterTheTypedSizeIsTheCapacity)
{
  const struct {
    QString Typed;
    bool Ok;
    uint32_t Capacity;
    std::string Message;
  } cases[] = {{"700", true, 700 * 512, ""}, {"700", false, 333000, "Assuming 650 MB CD-R"}};
  for (const auto& c : cases) {
    Open(SizeAnswer(c.Typed, c.Ok));
    EXPECT_EQ(Form->Capacity(), c.Capacity);
    EXPECT_EQ(Message(), c.Message);
    EXPECT_TRUE(Form->cxISOFile->isChecked());
    EXPECT_FALSE(Form->cxISOFile->isEnabled());
    EXPECT_EQ(Form->FProgress->maximum(), static_cast<int>(c.Capacity));
    Form.reset();
  }
}

TEST_F(CDForm, SizeDialogTakesOnlyDigits)
{
  TCDSizeForm form(nullptr);
  EXPECT_EQ(form.edCDSize->text(), "650");
  form.edCDSize->clear();
  QTest::keyClicks(form.edCDSize, "7x0123");
  EXPECT_EQ(form.edCDSize->text(), "701");
  EXPECT_EQ(form.Megabytes(), 701);
  form.edCDSize->clear();
  EXPECT_FALSE(form.btnOk->isEnabled());
}

TEST_F(CDForm, SpaceFollowsTheLayout)
{
  Open(SizeAnswer("0", true));  // a disc of no size: every layout is too big
  const uint32_t base = BaseSectorsFor(5000) + WebViewerSectors(WebViewerFolder(ViewerFile()));
  EXPECT_GT(base, BaseSectorsFor(5000));
  EXPECT_EQ(Form->BaseSectors(), base);
  EXPECT_EQ(Titles(Form->LBAlbums), (std::vector<std::string>{"Holiday 2004", "Garden", "Empty"}));
  EXPECT_EQ(Form->lblUsed->text().toStdString(), UsedText(base));
  EXPECT_FALSE(Form->btnBurn->isEnabled());
  EXPECT_EQ(Form->LBAlbums->topLevelItem(2)->text(1), "0.01 MB");

  Form->btnCopyAll->click();
  EXPECT_EQ(Titles(Form->LBLayout), (std::vector<std::string>{"Holiday 2004", "Garden", "Empty"}));
  EXPECT_TRUE(Titles(Form->LBAlbums).empty());
  const std::vector<TAlbum*> all = Form->LBLayout->Albums();
  const int64_t used = LayoutSectors(base, {all.begin(), all.end()});
  EXPECT_EQ(Form->lblUsed->text().toStdString(), UsedText(used));
  EXPECT_EQ(Form->lblAvailable->text().toStdString(), AvailableText(0, used));
  EXPECT_TRUE(Form->lblAvailable->text().contains("-"));
  EXPECT_TRUE(Form->btnBurn->isEnabled());  // the binding check comes when writing

  // Garden dragged back onto the available albums goes to their end.
  Form->LBLayout->setCurrentItem(Form->LBLayout->topLevelItem(1));
  Form->LBDragDrop(Form->LBAlbums, Form->LBLayout, 0);
  EXPECT_EQ(Titles(Form->LBAlbums), (std::vector<std::string>{"Garden"}));
  EXPECT_EQ(Form->lblUsed->text().toStdString(), UsedText(LayoutSectors(base, {all[0], all[2]})));

  // Within a list the item moves to the place it was dropped on, or to the end below the last.
  Form->LBLayout->setCurrentItem(Form->LBLayout->topLevelItem(1));
  Form->LBDragDrop(Form->LBLayout, Form->LBLayout, 0);
  EXPECT_EQ(Titles(Form->LBLayout), (std::vector<std::string>{"Empty", "Holiday 2004"}));
  Form->LBLayout->setCurrentItem(Form->LBLayout->topLevelItem(0));
  Form->LBDragDrop(Form->LBLayout, Form->LBLayout, -1);
  EXPECT_EQ(Titles(Form->LBLayout), (std::vector<std::string>{"Holiday 2004", "Empty"}));

  // Remove All appends in layout order; Add All then takes the albums in their new order.
  Form->btnRemoveAll->click();
  EXPECT_EQ(Titles(Form->LBAlbums), (std::vector<std::string>{"Garden", "Holiday 2004", "Empty"}));
  EXPECT_FALSE(Form->btnBurn->isEnabled());
  Form->btnCopyAll->click();
  EXPECT_EQ(Titles(Form->LBLayout), (std::vector<std::string>{"Garden", "Holiday 2004", "Empty"}));
}

// At the window's first size a whole title fits its box, and a long album name shows in full
// (on more lines); a double click moves an album to the other list.
TEST_F(CDForm, WholeTextsShowAndADoubleClickMovesAnAlbum)
{
  const std::string longName = "Summer in the north, from Trondheim to the islands of Lofoten";
  MakeAlbum(longName, {"p4.jpg"}, "d.alb", 3);
  Open(SizeAnswer("650", true));
  const QString title = "Grandmother's 80th birthday 2004";
  ASSERT_EQ(title.size(), 32);
  Form->edTitle->setText(title);
  EXPECT_GE(Form->edTitle->contentsRect().width(), Form->edTitle->fontMetrics().horizontalAdvance(title));

  QTreeWidgetItem* item = Form->LBAlbums->topLevelItem(3);
  ASSERT_EQ(item->text(0).toStdString(), longName);
  EXPECT_EQ(item->toolTip(0).toStdString(), longName);
  const QFontMetrics metrics = Form->LBAlbums->fontMetrics();
  const int column = Form->LBAlbums->columnWidth(0), text = metrics.horizontalAdvance(item->text(0));
  ASSERT_GT(text, column);  // too long for one line here
  QTest::qWait(50);
  EXPECT_GE(Form->LBAlbums->visualItemRect(item).height(), 2 * metrics.height());

  const QPoint centre = Form->LBAlbums->visualItemRect(item).center();
  // A double click as the window system delivers it: a click, then the double click.
  QTest::mouseClick(Form->LBAlbums->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(Form->LBAlbums->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(Titles(Form->LBLayout), (std::vector<std::string>{longName}));
  EXPECT_EQ(Titles(Form->LBAlbums), (std::vector<std::string>{"Holiday 2004", "Garden", "Empty"}));
  EXPECT_TRUE(Form->btnBurn->isEnabled());
}

TEST_F(CDForm, TitlesWrittenOnWindowsShowDecoded)
{
  MakeAlbum("Caf\xe9 M\xfcller", {}, "d.alb", 3);
  Open(SizeAnswer("700", true));
  EXPECT_EQ(Form->LBAlbums->topLevelItem(3)->text(0), QString::fromUtf8("Caf\u00e9 M\u00fcller"));
}

TEST_F(CDForm, WritesAnImageFile)
{
  Open(SizeAnswer("650", true));
  Form->edTitle->setText("Holiday 2004");
  Form->btnCopyAll->click();
  const std::string iso = Scratch("cd.iso");
  EXPECT_EQ(Write(iso), "CD created.");
  EXPECT_FALSE(MessageInRed());
  EXPECT_TRUE(Form->btnBurn->isEnabled());
  EXPECT_TRUE(Form->btnAbort->isHidden());
  EXPECT_TRUE(BarFull());
  EXPECT_TRUE(NoStagingLeft());
  const std::vector<std::string> paths = IsoPaths(iso);
  for (const char* path : {"/autorun.inf", "/title.txt", "/Albumscope", "/Albums.dat", "/Images/p1.jpg", "/Thumbs/p3.jpg"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/Images/p1.jpg"), 1);

  // The same layout again, as a test write.
  Form->cxTestBurn->setChecked(true);
  EXPECT_EQ(Write(Scratch("again.iso")), "Test was successful.");
}

TEST_F(CDForm, CreatesAFolderInsteadOfAnImage)
{
  Open(SizeAnswer("650", true));  // no writer: the image file is forced, yet a folder wins
  Form->btnCopyAll->click();
  Form->cxFolder->setChecked(true);
  EXPECT_EQ(Form->btnBurn->text(), "Create &Folder");
  // An empty folder that is there already, as a USB stick's root is, taken from a folder chooser.
  const std::string folder = Scratch("stick");
  fs::create_directory(folder);
  AnswerNext([folder](QWidget* dialog) {
    auto* chooser = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    chooser->selectFile(QString::fromStdString(folder));
    static_cast<QDialog*>(chooser)->accept();
  });
  EXPECT_EQ(Write(), "Folder created.");
  EXPECT_FALSE(MessageInRed());
  for (const char* path : {"autorun.inf", "Albumscope", "Albums.dat", "Images/p1.jpg", "Thumbs/p3.jpg", "index.html",
                           "viewer/albums.js"})
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + path)) << path;
  EXPECT_TRUE(NoStagingLeft());
  EXPECT_TRUE(BarFull());
  EXPECT_TRUE(Form->btnBurn->isEnabled());

  // The room shown is the target's, not the disc's.
  const double freeMB = double(fs::space(folder).available) / 1048576;
  const double usedMB = Form->lblUsed->text().section(' ', 1, 1).toDouble();
  EXPECT_NEAR(Form->lblAvailable->text().section(' ', 1, 1).toDouble(), freeMB - usedMB, 64);
  Form->cxFolder->setChecked(false);
  EXPECT_EQ(Form->btnBurn->text(), "&Write CD");
  const std::vector<TAlbum*> layout = Form->LBLayout->Albums();
  EXPECT_EQ(Form->lblAvailable->text().toStdString(),
            AvailableText(650 * 512, LayoutSectors(Form->BaseSectors(), {layout.begin(), layout.end()})));
}

TEST_F(CDForm, CancelledSaveDialogChangesNothing)
{
  Open(SizeAnswer("650", true));
  Form->btnCopyAll->click();
  AnswerNext([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
  Form->btnBurn->click();
  EXPECT_TRUE(Form->btnBurn->isEnabled());
  EXPECT_EQ(Message(), "");
  EXPECT_TRUE(NoStagingLeft());
}

TEST_F(CDForm, WritesADiscOnTheConfiguredWriter)
{
  TEmulatedPassThrough& drives = UseDrives("E:cd-r:" + Scratch("blank.disc"));
  ASSERT_TRUE(Burner.InitializeASPI(true));
  SetWriter("E:");
  // A blank disc is in the drive: it is measured without a question.
  Open(nullptr);
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(Form->Capacity(), CapacityOf(TEmulatedMedia::CDR) - 2);  // less the track's run-out
  EXPECT_FALSE(Form->cxISOFile->isChecked());
  EXPECT_TRUE(Form->cxISOFile->isEnabled());

  Form->btnCopyAll->click();
  EXPECT_EQ(Write(), "CD created.");
  EXPECT_FALSE(MessageInRed());
  EXPECT_TRUE(NoStagingLeft());
  const std::vector<std::string> paths = IsoPaths(Scratch("blank.disc"));
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/Albums.dat"), paths.end());
  // The finished disc was ejected: the bar shows the finished write, the window says the disc
  // is out and writes no other until one is in.
  EXPECT_TRUE(BarFull());
  EXPECT_EQ(Form->lblAvailable->text(), "Available: none, the CD was ejected");
  EXPECT_FALSE(Form->btnBurn->isEnabled());
  Form->cxISOFile->setChecked(true);  // an image file needs no disc
  EXPECT_TRUE(Form->btnBurn->isEnabled());
  Form->cxISOFile->setChecked(false);
  EXPECT_FALSE(Form->btnBurn->isEnabled());

  // Back in the drive, the closed disc is measured: it has no room left, and the window says why.
  drives.DriveOf('E')->CloseTray();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form->btnBurn->isEnabled(); }, 10000));
  EXPECT_EQ(Form->Capacity(), 0u);
  EXPECT_EQ(Message(), "The disc in drive E: is not blank.");
  EXPECT_TRUE(MessageInRed());
  AnswerNext(Press(QMessageBox::Ok));
  EXPECT_EQ(Write(), "");
  EXPECT_EQ(Asked.back(), "Layout Error: Not enough free space on CD!");
  EXPECT_TRUE(NoStagingLeft());
  EXPECT_TRUE(Burner.Root().Entries.empty());

  // A new window asks for a blank disc, as the drive holds none; its bar stays a bar.
  Form.reset();
  Open(Press(QMessageBox::Ok));
  EXPECT_TRUE(Asked.back().starts_with("Insert Blank CD: Please place a blank CD into drive E:\nso that")) << Asked.back();
  EXPECT_EQ(Form->Capacity(), 0u);
  EXPECT_EQ(Message(), "The disc in drive E: is not blank.");
  EXPECT_GT(Form->FProgress->maximum(), Form->FProgress->minimum());
}

TEST_F(CDForm, WrittenCDRWIsErasedOnlyWhenTheUserSaysYes)
{
  TEmulatedPassThrough& drives = UseDrives("E:cd-rw:" + Scratch("rw.disc"));
  ASSERT_TRUE(Burner.InitializeASPI(true));
  SetWriter("E:");
  Open(nullptr);
  Form->btnCopyAll->click();
  Form->edTitle->setText("First");
  ASSERT_EQ(Write(), "CD created.");
  ASSERT_EQ(IsoFile(Scratch("rw.disc"), "/title.txt"), "First\r\n");
  const std::string written = Contents(Scratch("rw.disc")), record = Contents(Scratch("rw.disc.state"));

  // No: the written disc stays as it is, and nothing is written.
  Form->edTitle->setText("Second");
  drives.DriveOf('E')->CloseTray();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form->btnBurn->isEnabled(); }, 10000));
  AnswerNext(Press(QMessageBox::No));
  EXPECT_EQ(Write(), "");
  EXPECT_EQ(Asked.back(), "Pictorvale: The CD-RW is not blank. Erase it and write the new CD?");
  EXPECT_TRUE(Contents(Scratch("rw.disc")) == written);
  EXPECT_EQ(Contents(Scratch("rw.disc.state")), record);
  EXPECT_TRUE(NoStagingLeft());
  EXPECT_TRUE(Form->btnBurn->isEnabled());

  // Yes: erased, then the new disc is written.
  const size_t asked = Asked.size();
  AnswerNext(Press(QMessageBox::Yes));
  EXPECT_EQ(Write(), "CD created.");
  ASSERT_EQ(Asked.size(), asked + 1);
  EXPECT_EQ(Asked.back(), "Pictorvale: The CD-RW is not blank. Erase it and write the new CD?");
  EXPECT_EQ(IsoFile(Scratch("rw.disc"), "/title.txt"), "Second\r\n");
  EXPECT_TRUE(NoStagingLeft());
}

// Where the disc in the writer cannot take a simulated write, the box cannot be ticked: the
// drive would really write.
TEST_F(CDForm, TestWriteBoxOnlyWhereTheDiscCanBeSimulated)
{
  const std::pair<std::string, bool> cases[] = {{"cd-r", true}, {"dvd-r", true}, {"dvd+rw", false}, {"dvd-ram", false}};
  for (const auto& [media, possible] : cases) {
    SCOPED_TRACE(media);
    UseDrives("E:" + media + ":" + Scratch(media + ".disc"));
    ASSERT_TRUE(Burner.InitializeASPI(true));
    SetWriter("E:");
    Form.reset();
    Open(nullptr);
    EXPECT_EQ(Form->cxTestBurn->isEnabled(), possible);
    EXPECT_FALSE(Form->cxTestBurn->isChecked());
  }
}

TEST_F(CDForm, BarShowsTheDiscAgainAfterAnImageWrite)
{
  Open(SizeAnswer("700", true));
  Form->btnCopyAll->click();
  EXPECT_EQ(Write(Scratch("cd.iso")), "CD created.");
  EXPECT_TRUE(BarFull());
  // The next change of the layout shows its fill of the disc again.
  Form->btnRemoveAll->click();
  EXPECT_EQ(Form->FProgress->maximum(), 700 * 512);
  EXPECT_EQ(Form->FProgress->value(), static_cast<int>(LayoutSectors(Form->BaseSectors(), {})));
}

TEST_F(CDForm, AbortEndsTheDiscWrite)
{
  UseDrives("E:cd-r:" + Scratch("blank.disc"));
  ASSERT_TRUE(Burner.InitializeASPI(true));
  SetWriter("E:");
  Open(nullptr);
  Form->btnCopyAll->click();
  // The write thread holds before its first block until the user has clicked "Abort Write".
  std::atomic<bool> clicked{false};
  const std::thread::id ui = std::this_thread::get_id();
  Burner.Sleep = [&clicked, ui](int32_t) {
    while (std::this_thread::get_id() != ui && !clicked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [this, &clicked] {
    if (clicked || !Form->btnAbort->isVisible()) return;
    EXPECT_EQ(Message(), "Writing the CD");
    EXPECT_FALSE(Form->btnClose->isEnabled());
    Form->reject();  // no closing while the write runs
    EXPECT_TRUE(Form->isVisible());
    Form->cxISOFile->setChecked(true);  // nor a second write
    EXPECT_FALSE(Form->btnBurn->isEnabled());
    Form->cxISOFile->setChecked(false);
    Form->btnAbort->click();
    EXPECT_TRUE(Form->btnAbort->isHidden());
    EXPECT_FALSE(Form->btnBurn->isEnabled());
    clicked = true;
  });
  clicker.start(5);
  EXPECT_EQ(Write(), "Error: OPERATION ABORTED BY USER");
  EXPECT_TRUE(MessageInRed());
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(NoStagingLeft());
}

// With PV_SCREENSHOT set to a file name, the window's picture in the middle of the write is saved
// there (that is how the README's screenshot is made).
TEST_F(CDForm, BarFollowsTheWriteAsItGoes)
{
  TEmulatedPassThrough& drives = UseDrives("E:cd-r:" + Scratch("blank.disc"));
  TEmulatedDrive& drive = *drives.DriveOf('E');
  drive.Faults.WriteSpeedX = 1;
  ASSERT_TRUE(Burner.InitializeASPI(true));
  SetWriter("E:");
  Open(nullptr);
  drive.TimeScale = 1;  // a few seconds at 1x for this small disc
  Form->btnCopyAll->click();
  Form->edTitle->setText("Holiday 2004");
  Form->resize(760, 520);
  int shown = 0;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [this, &shown] {
    if (shown || Form->FProgress->value() * 3 < Form->FProgress->maximum()) return;
    shown = Form->FProgress->value();
    EXPECT_EQ(Message(), "Writing the CD");
    const QImage shot = Form->grab().toImage();
    if (const char* path = std::getenv("PV_SCREENSHOT")) EXPECT_TRUE(shot.save(path));
    Form->btnAbort->click();
  });
  watcher.start(20);
  EXPECT_EQ(Write(), "Error: OPERATION ABORTED BY USER");
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, Form->FProgress->maximum());
}

TEST_F(CDForm, DeclinedDiscAssumesACDR)
{
  UseDrives("E:cd-r:" + Scratch("blank.disc")).DriveOf('E')->OpenTray();
  ASSERT_TRUE(Burner.InitializeASPI(true));
  SetWriter("E:");
  Open(Press(QMessageBox::Cancel));
  EXPECT_EQ(Form->Capacity(), AssumedCapacity);
  EXPECT_EQ(Message(), "Assuming 650 MB CD-R");
}

TEST_F(CDForm, WaitsForTheDiscUntilTheUserGivesUp)
{
  TEmulatedPassThrough& drives = UseDrives("E:cd-r:" + Scratch("blank.disc"));
  ASSERT_TRUE(Burner.InitializeASPI(true));
  SetWriter("E:");
  drives.DriveOf('E')->OpenTray();

  // Writing: the abort button ends the wait, and the window is idle again.
  Open(Press(QMessageBox::Cancel));
  Form->btnCopyAll->click();
  const auto abortWait = [this] {
    EXPECT_EQ(Message(), "Waiting for CD to be ready...");
    EXPECT_FALSE(Form->btnClose->isEnabled());
    Form->btnAbort->click();
  };
  QTimer::singleShot(300, Form.get(), abortWait);
  Form->btnBurn->click();
  EXPECT_TRUE(Form->btnBurn->isEnabled());
  EXPECT_TRUE(Form->btnAbort->isHidden());
  EXPECT_TRUE(NoStagingLeft());

  // Without a disc for a while it asks for one; after OK it waits on until the user gives up.
  AnswerNext([this, abortWait](QWidget* dialog) {
    Press(QMessageBox::Ok)(dialog);
    QTimer::singleShot(300, Form.get(), abortWait);
  });
  Form->btnBurn->click();
  EXPECT_EQ(Asked.back(), "Insert Blank CD: Make sure a blank CD-R is in the CD-R/RW drive.\nClick Ok to write");
  EXPECT_TRUE(Form->btnBurn->isEnabled());
  EXPECT_TRUE(Form->btnAbort->isHidden());
  EXPECT_TRUE(NoStagingLeft());
  Form.reset();

  // Measuring the disc: a request to close the window ends the wait, then closes it.
  Open([this](QWidget* dialog) {
    Press(QMessageBox::Ok)(dialog);
    QTimer::singleShot(300, [this] {
      EXPECT_EQ(Message(), "Waiting for CD to be ready...");
      EXPECT_TRUE(Form->isVisible());
      Form->reject();
    });
  });
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->isVisible(); }, 5000));
  EXPECT_EQ(Form->Capacity(), AssumedCapacity);
}

TEST_F(CDForm, MissingViewerIsReportedAndNoDiscIsWritten)
{
  Open(Press(QMessageBox::Ok), Scratch("Resources/Albumscope"));
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_NE(Asked[0].find(Scratch("Resources/Albumscope")), std::string::npos);
  EXPECT_EQ(Form->lblUsed->text(), "Used: 0.00");  // the rest of the first activation is skipped

  Form->btnCopyAll->click();
  Form->cxISOFile->setChecked(true);
  AnswerNext([this](QWidget* dialog) {
    AnswerNext(Press(QMessageBox::Ok));
    SaveAs(Scratch("x.iso"))(dialog);
  });
  Form->btnBurn->click();
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_NE(Asked[1].find("is missing"), std::string::npos);
  EXPECT_FALSE(fs::exists(Scratch("x.iso")));
  EXPECT_TRUE(Form->btnBurn->isEnabled());
}

// A title with a line break (pasted, say) is refused before anything is asked or written.
TEST_F(CDForm, TitleWithALineBreakIsRefused)
{
  Open(SizeAnswer("650", true));
  Form->btnCopyAll->click();
  Form->edTitle->setText("x\r\nopen=evil.exe");
  AnswerNext(Press(QMessageBox::Ok));
  Form->btnBurn->click();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], "Pictorvale: The title must not contain line breaks, tabs or other control characters.");
  EXPECT_TRUE(Form->btnBurn->isEnabled());
  EXPECT_TRUE(NoStagingLeft());
}

// The window and pvdisc make one disc of the same albums: the same bytes but for the dates.
TEST_F(CDForm, PvdiscMakesTheSameImage)
{
  Open(SizeAnswer("650", true));
  Form->edTitle->setText("Holiday 2004");
  Form->btnCopyAll->click();
  const std::string window = Scratch("window.iso"), command = Scratch("pvdisc.iso");
  ASSERT_EQ(Write(window), "CD created.");
  int status = -1;
  const std::string output = CommandOutput(PV_BIN_DIR "/pvdisc disc --base '" + Base() + "' --viewer '" + ViewerFile() +
                                               "' --title 'Holiday 2004' -o '" + command + "' 2>&1",
                                           status);
  ASSERT_EQ(status, 0) << output;
  const std::string image = Contents(window);
  EXPECT_EQ(image.substr(16 * 2048 + 574, 10), "Pictorvale");
  EXPECT_EQ(image.substr(18 * 2048 + 574, 20), std::string("\0P\0i\0c\0t\0o\0r\0v\0a\0l\0e", 20));
  EXPECT_TRUE(WithoutDates(image) == WithoutDates(Contents(command)));
}

} // namespace
} // namespace pv
