// Photo intake: opening, dropping and scanning images, and adding them to albums.
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <set>
#include <thread>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QComboBox>
#include <QPushButton>

#include <png.h>

#include "dialogs/albumlistform.h"
#include "dialogs/usedimageform.h"
#include "imaging/photoimport.h"
#include "organizer/imagematch.h"
#include "platform/names.h"
#include "settings/prefsform.h"
#include "widgets/imageview.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

TEST(ImageFileTypes, OnlyJpegExtensionsInAnyCase)
{
  for (const char* name : {"a.jpg", "b.JPEG", "c.JpG", "/x/y/d.jpeg", "C:\\photos\\E.JPG"})
    EXPECT_TRUE(IsJpegName(name)) << name;
  // The last extension decides, and it needs a dot in the file name itself: "jpg" has none, and in
  // "/x.jpg/readme" the dot belongs to the folder.
  for (const char* name : {"a.png", "jpg", "b.jpg.txt", "c.jpe", "/x.jpg/readme", ""})
    EXPECT_FALSE(IsJpegName(name)) << name;
}

class IntakeTest : public OrganizerTest {
protected:
  // Summer starts with one photo and Winter empty, so whatever turns up in album 1 was added by
  // the test.
  IntakeTest()
  {
    UseBase();
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}});
    WriteAlbum("20260101000001.alb", "Winter", 1, {});
  }

  // The path may carry any extension; a test below uses this to write a PNG under a JPEG name.
  static void WritePng(const std::string& path, int width, int height)
  {
    TBitmap32 picture(width, height);
    picture.Clear(ARGB(255, 200, 40, 10));
    // libpng's simplified API wants the structure zeroed and the version set before the call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    // A pixel is a 32-bit ARGB word, which a little-endian machine stores from blue to alpha:
    // 0xFFC8280A lies in memory as 0A 28 C8 FF.
    image.format = PNG_FORMAT_BGRA;
    // The stride of 0 tells libpng that the rows follow each other without gaps.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, picture.Bits(), 0, nullptr));
  }

  // A JPEG outside the collection, as a file manager holds it.
  std::string Outside(const std::string& name, int width = 200, int height = 100, uint32_t colour = 0xFF3070B0)
  {
    // Asking for the same name again rewrites the file in place, so loops can call this on every
    // pass.
    const std::string path = FOutside.Path() + "/" + name;
    WriteJpeg(path, width, height, colour);
    return path;
  }

  static std::string GeneratedName(int number)
  {
    char digits[8];
    // Five digits with leading zeros follow the day, so number 0 ends in "00000.jpg" and the next
    // in "00001.jpg".
    std::snprintf(digits, sizeof digits, "%05d", number);
    return DayText(std::time(nullptr)) + digits + ".jpg";
  }

  // A window whose one scanner is found only when the test sets FSearchReleased, as a slow
  // search would be; the search ends with the test in any case.
  TFakeScanner& CreateFormWithHeldSearch()
  {
    auto scanner = std::make_unique<TFakeScanner>();
    // Taken before the pointer is moved away. The scanner object itself stays where it is, so the
    // reference holds as long as the scanner's new owner keeps it.
    TFakeScanner& fake = *scanner;
    fake.Devices = {{"epson2:libusb:001:004", "Epson Perfection V39"}};
    // The closure holds its own shared pointer to the flag, so a search thread can still read it
    // after the test object is gone.
    fake.OnSearch = [released = FSearchReleased] {
      while (!*released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    CreateForm(std::move(scanner));
    return fake;
  }
  // A derived destructor runs before those of the members and the base class, so a search still
  // waiting is let go before the rest is torn down; otherwise its loop would not end.
  ~IntakeTest() override { *FSearchReleased = true; }

  // Opens the Scanner menu as far as the window sees it.
  void OpenScannerMenu() { emit Form->ScannerMenu->aboutToShow(); }
  // The source items of the Select Source menu.
  QList<QAction*> SourceItems() const
  {
    QList<QAction*> items;
    // Being checkable is what sets sources apart from entries such as the network search or the
    // notice that a search is running. An empty result therefore means that no source is listed
    // yet.
    for (QAction* item : Form->SelectSource->actions())
      if (item->isCheckable()) items << item;
    return items;
  }

  // The node must be visible in the tree, since a hidden one has no rectangle.
  QPoint NodeCentre(QTreeWidgetItem* node) const { return Tree().visualItemRect(node).center(); }
  QPoint ViewCentre() const { return Form->FImgView->viewport()->rect().center(); }

  // Picks the album of title in the album chooser, then captions the new photo.
  void AnswerChooser(const QString& title, const std::string& caption)
  {
    // The two dialogs follow each other, so the answer for the second is queued from inside the
    // first, just before the click that leads to it.
    AnswerNext([this, title, caption](QWidget* dialog) {
      auto* chooser = qobject_cast<TAlbumListForm*>(dialog);
      ASSERT_NE(chooser, nullptr);
      Asked.push_back(chooser->windowTitle().toStdString());
      chooser->lbAlbums->setCurrentItem(chooser->lbAlbums->findItems(title, Qt::MatchExactly).value(0));
      AnswerPhotoForm(caption);
      chooser->btnOk->click();
    });
  }

  TTempFolder FOutside;
  // Shared and atomic because the test sets it while the search polls it.
  std::shared_ptr<std::atomic<bool>> FSearchReleased = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(IntakeTest, OpenImageLoadsTheChosenFile)
{
  CreateForm();
  const std::string path = Outside("open.jpg");
  AnswerNext([path](QWidget* dialog) {
    auto* open = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(open, nullptr);
    open->selectFile(QString::fromStdString(path));
    // QFileDialog declares accept() protected, QDialog has it public. The call through the base
    // class is virtual and still runs the file dialog's own version.
    static_cast<QDialog*>(open)->accept();
  });
  Form->A_NewImage->trigger();
  EXPECT_EQ(Form->ImageSource(), isFile);
  EXPECT_EQ(Form->ImageFile(), path);
  EXPECT_EQ(Form->FImgView->Bitmap().Width(), 200);
  // An opened file is loaded whole at once: the view and the working image hold the same picture.
  EXPECT_TRUE(Form->FImgView->Bitmap() == Form->WorkImage());
  EXPECT_TRUE(Form->A_FlipH->isEnabled());
  EXPECT_FALSE(Form->ImageChanged());
}

TEST_F(IntakeTest, AddedFileIsCopiedUnderItsOwnNameOrTheNextFreeOne)
{
  struct TCase {
    bool Clash;
    std::string Expected;
  };
  // The first case keeps the file's own name; the second finds it taken and expects the first
  // generated one.
  for (const TCase& test : {TCase{false, "holiday.jpg"}, TCase{true, GeneratedName(0)}}) {
    SCOPED_TRACE(test.Clash);
    // Clears out the copy left by the first pass, which would otherwise make every later pass a
    // clash.
    fs::remove_all(ImageDir());
    UseBase();
    if (test.Clash) WriteJpeg(ImageDir() + "holiday.jpg", 10, 10, 0xFF000000);
    const std::string clashBytes = test.Clash ? FileBytes(ImageDir() + "holiday.jpg") : "";
    const std::string path = Outside("holiday.jpg");
    CreateForm();
    ASSERT_TRUE(Form->LoadImage(path, true));
    // The selected node tells AddImageToAlbum where to put the photo, so it must be chosen first.
    Tree().Select(Album(1));
    AnswerPhotoForm("Walk");
    ASSERT_TRUE(Form->AddImageToAlbum());

    ASSERT_EQ(Captions(1), std::vector<std::string>{"Walk"});
    const TPhoto& photo = *Photo(1, 0)->Photo();
    EXPECT_EQ(photo.ImageFile, test.Expected);
    // An unedited JPEG goes in byte for byte, so it loses no quality by being added.
    EXPECT_EQ(FileBytes(ImageDir() + test.Expected), FileBytes(path)) << "copied, not encoded again";
    if (test.Clash) {
      EXPECT_EQ(FileBytes(ImageDir() + "holiday.jpg"), clashBytes) << "never overwritten";
    }
    EXPECT_EQ(photo.ImageSize, fs::file_size(ImageDir() + test.Expected));
    EXPECT_EQ(photo.ThumbSize, fs::file_size(ThumbDir() + test.Expected));
    EXPECT_EQ(Tree().Selected(), Photo(1, 0));
    // Adding hands the picture over to the album and empties the editor.
    EXPECT_TRUE(Form->FImgView->Bitmap().Empty());
    EXPECT_TRUE(Form->AlbumsChanged());
    EXPECT_FALSE(Form->ImageChanged());
    Form.reset();
  }
}

TEST_F(IntakeTest, ChangedImageIsEncodedAtTheQualitySetting)
{
  TPrefs prefs;
  prefs.Quality = 70;
  prefs.Save();
  const std::string path = Outside("turned.jpg");
  CreateForm();
  ASSERT_TRUE(Form->LoadImage(path, true));
  Form->A_RotateL->trigger();
  // Copied now, because adding the photo clears the editor.
  const TBitmap32 turned = Form->WorkImage();
  Tree().Select(Album(1));
  AnswerPhotoForm("Turned");
  ASSERT_TRUE(Form->AddImageToAlbum());
  const std::string stored = ImageDir() + "turned.jpg";
  // The file was 200 by 100, so a width of 100 shows that the turned picture was stored and not a
  // copy of the original.
  EXPECT_EQ(LoadJpeg(stored).Width(), 100);
  SaveJpeg(turned, FOutside.Path() + "/expected.jpg", 70);
  EXPECT_EQ(FileBytes(stored), FileBytes(FOutside.Path() + "/expected.jpg"));
}

TEST_F(IntakeTest, CancelledPropertiesAddNothing)
{
  CreateForm();
  const std::string path = Outside("cancel.jpg");
  // The second argument makes the helper cancel the dialog instead of confirming it.
  AnswerPhotoForm("", false);
  EXPECT_TRUE(DragFiles(Tree().viewport(), {path}, NodeCentre(Album(1))));
  EXPECT_EQ(Album(1)->PhotoCount(), 0);
  EXPECT_FALSE(fs::exists(ImageDir() + "cancel.jpg"));
  // The working image holds the dropped picture; the view still shows what it showed.
  EXPECT_EQ(Form->WorkImage().Width(), 200);
  EXPECT_TRUE(Form->FImgView->Bitmap().Empty());
}

TEST_F(IntakeTest, ChangedImageStaysChangedWhenItsPropertiesAreCancelled)
{
  CreateForm();
  ASSERT_TRUE(Form->LoadImage(Outside("edited.jpg"), true));
  Form->A_FlipV->trigger();
  // Saving a picture that belongs to no album goes through two dialogs: the album chooser is
  // confirmed here, and the properties after it are cancelled.
  AnswerNext([this](QWidget* dialog) {
    auto* chooser = qobject_cast<TAlbumListForm*>(dialog);
    ASSERT_NE(chooser, nullptr);
    AnswerPhotoForm("", false);
    chooser->btnOk->click();
  });
  Form->A_SaveImage->trigger();
  // The handler above does not record the chooser, so the properties dialog stands alone in the
  // list.
  EXPECT_EQ(Asked, std::vector<std::string>{"Photo Properties"});
  // The one photo is Summer's own from the fixture.
  EXPECT_EQ(Album(0)->PhotoCount() + Album(1)->PhotoCount(), 1);
  EXPECT_TRUE(Form->ImageChanged()) << "the edit is not lost unasked at close";
  EXPECT_FALSE(Form->FImgView->Bitmap().Empty());
}

TEST_F(IntakeTest, DroppingSeveralFilesAddsThemAllToTheAlbumUnderTheMouse)
{
  CreateForm();
  const std::string first = Outside("first.jpg");
  const std::string second = Outside("second.jpg");
  EXPECT_TRUE(DragFiles(Tree().viewport(), {first, second}, NodeCentre(Album(1))));
  EXPECT_TRUE(Asked.empty()) << "no properties asked for each";
  // With no dialog to ask in, the captions come from the file names without their extension, in
  // the order of the drop.
  ASSERT_EQ(Captions(1), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Photo(1, 0)->Photo()->ImageFile, "first.jpg");
  EXPECT_EQ(FileBytes(ImageDir() + "second.jpg"), FileBytes(second));
  EXPECT_TRUE(Album(1)->isExpanded());
  EXPECT_EQ(Album(0)->PhotoCount(), 1);
}

TEST_F(IntakeTest, OtherPhotoKindsComeInAsJpegCopiesAndTheOriginalStays)
{
  CreateForm();
  const std::string png = FOutside.Path() + "/flower.png";
  WritePng(png, 40, 30);
  const std::string original = FileBytes(png);

  AnswerPhotoForm("Flower");
  DragFiles(Tree().viewport(), {png}, NodeCentre(Album(1)));
  ASSERT_EQ(Captions(1), std::vector<std::string>{"Flower"});
  // The name is read back from the album record, since the copy cannot keep its .png extension and
  // still be a JPEG by name.
  const std::string added = ImageDir() + Photo(1, 0)->Photo()->ImageFile;
  EXPECT_EQ(ImageKindOf(added), ikJpeg);
  EXPECT_EQ(LoadJpeg(added).Width(), 40);
  // The conversion writes a new file and must not touch the source.
  EXPECT_EQ(FileBytes(png), original);

  // A kind it cannot read, whatever its name says: one message naming the file and the kind,
  // and no copy left behind.
  const auto imageCount = [this] {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(ImageDir())) ++count;
    return count;
  };
  const int images = imageCount();
  const std::string gif = FOutside.Path() + "/anim.png";
  // Just the GIF signature under a .png name: the message below must name GIF, which can come only
  // from the content.
  std::ofstream(gif, std::ios::binary) << "GIF89a";
  AnswerBox(QMessageBox::Ok);
  DragFiles(Form->FImgView->viewport(), {gif}, ViewCentre());
  ASSERT_EQ(AskedTexts.size(), 1u);
  EXPECT_NE(AskedTexts[0].find("anim.png: Pictorvale cannot read GIF files"), std::string::npos) << AskedTexts[0];
  EXPECT_TRUE(Form->WorkImage().Empty());
  // A refused file must not leave a half-made copy among the images.
  EXPECT_EQ(imageCount(), images);
}

TEST_F(IntakeTest, FileTypesAreCheckedWhileDragging)
{
  CreateForm();
  struct TCase {
    std::string Name;
    bool Accepted;
  };
  for (const TCase& test : {TCase{"x.gif", false}, TCase{"x.PNG", true}, TCase{"x.heic", true}, TCase{"x.JPEG", true}, TCase{"x.JpG", true}, TCase{"x", false}}) {
    SCOPED_TRACE(test.Name);
    // No such file is written, so the verdict during the drag can rest on the name alone.
    const std::string path = FOutside.Path() + "/" + test.Name;
    // The last argument stops after the drag has entered, without dropping.
    EXPECT_EQ(DragFiles(Form->FImgView->viewport(), {path}, ViewCentre(), false), test.Accepted);
    EXPECT_EQ(DragFiles(Tree().viewport(), {path}, NodeCentre(Album(1)), false), test.Accepted);
  }
  // Dropped anyway, another type is ignored.
  const std::string png = FOutside.Path() + "/x.gif";
  // The drop is sent regardless of the refusal, so the drop handlers have to check the type
  // themselves.
  DragFiles(Form->FImgView->viewport(), {png}, ViewCentre());
  DragFiles(Tree().viewport(), {png}, NodeCentre(Album(1)));
  EXPECT_TRUE(Form->WorkImage().Empty());
  EXPECT_EQ(Album(1)->PhotoCount(), 0);
  EXPECT_TRUE(Asked.empty());
}

TEST_F(IntakeTest, UsedNameDroppedOnTheTreeAsksBeforeAddingACopy)
{
  // The refusal comes first, so its pass leaves no generated file that would shift the numbering
  // of the second.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    CreateForm();
    // Same name as Summer's photo except for the letter case, from another folder.
    const std::string path = Outside("S1.JPG");
    AnswerNext([this, yes](QWidget* dialog) {
      auto* used = qobject_cast<TUsedImageForm*>(dialog);
      ASSERT_NE(used, nullptr);
      // A properties dialog follows only after yes. An answer queued after no would be left over.
      if (yes) AnswerPhotoForm("Copy");
      (yes ? used->btnYes : used->btnNo)->click();
    });
    DragFiles(Tree().viewport(), {path}, NodeCentre(Album(1)));
    if (yes) {
      ASSERT_EQ(Captions(1), std::vector<std::string>{"Copy"});
      EXPECT_EQ(Photo(1, 0)->Photo()->ImageFile, GeneratedName(0));
      EXPECT_EQ(FileBytes(ImageDir() + GeneratedName(0)), FileBytes(path));
      // Agreeing already makes the copy with number 0; the album must take that file over and not
      // copy it once more under number 1.
      EXPECT_FALSE(fs::exists(ImageDir() + GeneratedName(1))) << "the copy already lies in the Images folder";
    } else {
      EXPECT_EQ(Album(1)->PhotoCount(), 0);
      EXPECT_FALSE(fs::exists(ImageDir() + GeneratedName(0)));
    }
    Form.reset();
  }
}

// A photo of another kind under a used name is converted once, into the copy itself; a file
// that cannot be read leaves nothing behind either.
TEST_F(IntakeTest, UsedNameOfAnotherKindBecomesOneJpegCopy)
{
  CreateForm();
  // The names are compared as a set, which reveals any extra file, not just a wrong count.
  const auto imageFiles = [this] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(ImageDir())) names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> before = imageFiles();
  const std::string path = FOutside.Path() + "/S1.JPG";
  // A PNG inside a file called S1.JPG: the name clashes with Summer's s1.jpg, and the content
  // needs converting.
  WritePng(path, 200, 100);
  const std::string original = FileBytes(path);
  AnswerNext([this](QWidget* dialog) {
    auto* used = qobject_cast<TUsedImageForm*>(dialog);
    ASSERT_NE(used, nullptr);
    AnswerPhotoForm("Copy");
    used->btnYes->click();
  });
  DragFiles(Tree().viewport(), {path}, NodeCentre(Album(1)));
  ASSERT_EQ(Captions(1), std::vector<std::string>{"Copy"});
  EXPECT_EQ(Photo(1, 0)->Photo()->ImageFile, GeneratedName(0));
  EXPECT_EQ(ImageKindOf(ImageDir() + GeneratedName(0)), ikJpeg);
  EXPECT_EQ(LoadJpeg(ImageDir() + GeneratedName(0)).Width(), 200);
  std::set<std::string> expected = before;
  expected.insert(GeneratedName(0));
  // Exactly one name more than before, so no unconverted or intermediate file stayed in the
  // folder.
  EXPECT_EQ(imageFiles(), expected);
  EXPECT_EQ(FileBytes(path), original);

  // The eight bytes are a complete PNG signature with nothing after it: the kind is recognised,
  // and the decoding then fails.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string("\x89PNG\r\n\x1A\n", 8);
  AnswerNext([this](QWidget* dialog) {
    auto* used = qobject_cast<TUsedImageForm*>(dialog);
    ASSERT_NE(used, nullptr);
    // The failure message appears after the click on yes, so its answer is queued here.
    AnswerBox(QMessageBox::Ok);
    used->btnYes->click();
  });
  DragFiles(Form->FImgView->viewport(), {path}, ViewCentre());
  ASSERT_EQ(AskedTexts.size(), 1u);
  EXPECT_NE(AskedTexts[0].find("S1.JPG: PNG: "), std::string::npos) << AskedTexts[0];
  EXPECT_TRUE(Form->WorkImage().Empty());
  // The copy begun for the broken file must be gone, while the good one from the first half stays.
  EXPECT_EQ(imageFiles(), expected);
}

TEST_F(IntakeTest, DropOnTheTreeAsksBeforeReplacingAnEditedPhoto)
{
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save);
    CreateForm();
    // The time stamp shows whether the old photo was written back, whatever its new content is.
    const auto before = fs::last_write_time(ImageDir() + "s1.jpg");
    Click(Photo(0, 0));
    Form->ShowFullImage();
    Form->FlipHorizontal();
    ASSERT_TRUE(Form->ImageChanged());

    AnswerNext([this, save](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      Asked.push_back(box->windowTitle().toStdString());
      // The question about the edited photo comes first and the dropped file's properties second,
      // so the second answer is queued while the first box is still open.
      AnswerPhotoForm("Dropped");
      box->button(save ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    DragFiles(Tree().viewport(), {Outside("new.jpg")}, NodeCentre(Album(1)));
    // The order matters: the edit has to be settled before the dropped picture takes its place.
    EXPECT_EQ(Asked, (std::vector<std::string>{"Image Changed", "Photo Properties"}));
    EXPECT_EQ(Captions(1), std::vector<std::string>{"Dropped"});
    EXPECT_EQ(fs::last_write_time(ImageDir() + "s1.jpg") != before, save);
    Asked.clear();
    Form.reset();
    // Frees the name again, so that the second pass adds the file under the same conditions as the
    // first.
    fs::remove(ImageDir() + "new.jpg");
  }
}

TEST_F(IntakeTest, DuplicateDroppedOnTheViewIsDeletedByDiscard)
{
  CreateForm();
  const std::string path = Outside("s1.jpg");
  AnswerNext([](QWidget* dialog) { qobject_cast<TUsedImageForm*>(dialog)->btnYes->click(); });
  DragFiles(Form->FImgView->viewport(), {path}, ViewCentre());
  // The copy is made as soon as the user agrees, before any album is chosen, and the source kind
  // records that the editor holds such a copy.
  EXPECT_EQ(Form->ImageSource(), isDuplicate);
  const std::string copy = ImageDir() + GeneratedName(0);
  EXPECT_EQ(Form->ImageFile(), copy);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_FALSE(Form->FImgView->Bitmap().Empty());

  // No answer is queued, as the copy has no edits. Discarding deletes the file made for it and
  // leaves the album's own s1.jpg alone.
  Form->A_Discard->trigger();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(ImageDir() + "s1.jpg"));
  EXPECT_EQ(Form->ImageSource(), isNone);
  EXPECT_TRUE(Form->FImgView->Bitmap().Empty());
}

TEST_F(IntakeTest, ScannedImageIsAskedAboutAndAddedUnderAGeneratedName)
{
  auto scanner = std::make_unique<TFakeScanner>();
  scanner->Picture = TBitmap32(120, 80);
  scanner->Picture.Clear(0xFF806040);
  // Kept apart, because the scanner is about to be handed over to the form.
  const TBitmap32 picture = scanner->Picture;
  CreateForm(std::move(scanner));
  Form->A_Scan->trigger();
  // A scan has no file behind it, so no source is recorded even though the view holds a picture.
  EXPECT_EQ(Form->ImageSource(), isNone);
  EXPECT_TRUE(Form->FImgView->Bitmap() == picture);

  AnswerBox(QMessageBox::No);
  // No edit was made, yet closing asks, because the scanned picture exists nowhere else. No keeps
  // the window open.
  EXPECT_FALSE(Form->close());
  EXPECT_EQ(Asked, std::vector<std::string>{"Image Modified"});

  // A right click on the image offers the albums.
  AnswerChooser("Winter", "Scanned");
  QTest::mouseClick(Form->FImgView->viewport(), Qt::RightButton, {}, ViewCentre());
  ASSERT_EQ(Captions(1), std::vector<std::string>{"Scanned"});
  EXPECT_EQ(Photo(1, 0)->Photo()->ImageFile, GeneratedName(0));
  // A scan is expected at quality 100, with no quality preference set by this test.
  SaveJpeg(picture, FOutside.Path() + "/expected.jpg", 100);
  EXPECT_EQ(FileBytes(ImageDir() + GeneratedName(0)), FileBytes(FOutside.Path() + "/expected.jpg"));
}

TEST_F(IntakeTest, ScanAsksBeforeReplacingAnOpenedImage)
{
  auto scanner = std::make_unique<TFakeScanner>();
  TFakeScanner& fake = *scanner;
  fake.Picture = TBitmap32(30, 20);
  fake.Picture.Clear(0xFFFFFFFF);
  CreateForm(std::move(scanner));
  const std::string path = Outside("opened.jpg");
  ASSERT_TRUE(Form->LoadImage(path, true));

  AnswerBox(QMessageBox::No);
  Form->A_Scan->trigger();
  EXPECT_EQ(AskedTexts, std::vector<std::string>{"Discard the current image before scanning?"});
  // After no, the scanner must not even be addressed, and the opened image stays.
  EXPECT_TRUE(fake.Asked.empty());
  EXPECT_EQ(Form->ImageFile(), path);

  AnswerBox(QMessageBox::Yes);
  Form->A_Scan->trigger();
  EXPECT_EQ(fake.Asked.size(), 1u);
  EXPECT_EQ(Form->FImgView->Bitmap().Width(), 30);
  // The path of the opened file must be forgotten, or the scan would be taken for that file.
  EXPECT_TRUE(Form->ImageFile().empty());

  // A scan that brings nothing leaves the editor empty and asks nothing more.
  fake.Picture.Delete();
  // Cleared so that the count below covers this scan alone: one question before it and none about
  // the empty result.
  Asked.clear();
  AnswerBox(QMessageBox::Yes);
  Form->A_Scan->trigger();
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_TRUE(Form->FImgView->Bitmap().Empty());
}

TEST_F(IntakeTest, SourceMenuListsTheSourcesAndTicksTheChosenOne)
{
  TPrefs prefs;
  // The second device is stored as the choice, so a tick on the first one would show that the
  // preference was ignored.
  prefs.ScanSource = "test:1";
  prefs.Save();
  auto scanner = std::make_unique<TFakeScanner>();
  TFakeScanner& fake = *scanner;
  fake.Devices = {{"test:0", "Noname frontend-tester (test:0)"},
                  {"test:1", "Noname frontend-tester (test:1)"},
                  {"hp&co:usb", "HP & Co ScanJet"}};
  CreateForm(std::move(scanner));
  OpenScannerMenu();
  // The search runs beside the window, so the test keeps the event loop going until sources are
  // listed.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !SourceItems().isEmpty(); }));
  const QList<QAction*> items = SourceItems();
  ASSERT_EQ(items.size(), 3);
  // Qt reads a single ampersand in a menu text as a shortcut mark, so the one in the device's
  // label has to be doubled.
  EXPECT_EQ(items[2]->text(), "HP && Co ScanJet");
  EXPECT_FALSE(items[0]->isChecked());
  EXPECT_TRUE(items[1]->isChecked());
  EXPECT_EQ(Form->ScanSourceName(), "test:1");

  items[2]->trigger();
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_FALSE(items[1]->isChecked());
  EXPECT_EQ(Form->ScanSourceName(), "hp&co:usb");
  // A fresh TPrefs reads the stored settings, which shows that the choice is saved at once.
  EXPECT_EQ(TPrefs().ScanSource, "hp&co:usb");
  Form->A_Scan->trigger();
  // The scanner is addressed by its device name, not by the label shown in the menu.
  EXPECT_EQ(fake.Asked, std::vector<std::string>{"hp&co:usb"});
}

TEST_F(IntakeTest, PreferencesShowTheScannersOnceTheSearchEnds)
{
  CreateFormWithHeldSearch();

  // The dialog opens at once and says it is looking; the list fills in when the search ends.
  bool looking = false;
  QStringList shown;
  QTimer poll;
  // The trigger below does not return until the dialog closes, so the timer does the checks from
  // within the dialog's event loop. It first waits for the notice, then releases the search, and
  // on a later tick reads the finished list and confirms.
  poll.callOnTimeout([&] {
    auto* prefs = Form->findChild<TPrefsForm*>();
    if (!prefs || !prefs->isVisible()) return;
    QComboBox& box = *prefs->cbxScanners;
    if (!looking) {
      looking = !box.isEnabled() && box.currentText() == "Looking for scanners...";
      // The search is let go only after the notice has been seen, which proves that the dialog
      // opened without waiting for it.
      if (looking) *FSearchReleased = true;
      return;
    }
    if (!box.isEnabled()) return;
    // Stopped before the click, so that no further tick meets a closing dialog.
    poll.stop();
    for (int i = 0; i < box.count(); ++i) shown << box.itemText(i);
    prefs->btnOk->click();
  });
  poll.start(5);
  Form->FilePrefs->trigger();
  EXPECT_TRUE(looking);
  // This list shows the device names, unlike the menu, which shows the labels.
  EXPECT_EQ(shown, QStringList{"epson2:libusb:001:004"});
  EXPECT_EQ(TPrefs().ScanSource, "epson2:libusb:001:004");
}

TEST_F(IntakeTest, ScannersAreLookedForOnlyWhenTheMenuOpensAndNeverBlockTheWindow)
{
  TFakeScanner& fake = CreateFormWithHeldSearch();
  // The count is taken by the scanner itself, so even a search still held back would show.
  EXPECT_EQ(fake.Searches, 0) << "no search at start";

  OpenScannerMenu();
  // All entries are read here, not SourceItems, because the notice cannot be checked and would be
  // filtered out.
  QList<QAction*> items = Form->SelectSource->actions();
  ASSERT_FALSE(items.isEmpty());
  EXPECT_EQ(items[0]->text(), "Looking for scanners...");
  EXPECT_FALSE(items[0]->isEnabled());
  // A scan asked for meanwhile starts once the list is in.
  Form->A_Scan->trigger();
  // The request has to wait: no source is chosen yet, and the search is still held.
  EXPECT_TRUE(fake.Asked.empty());

  *FSearchReleased = true;
  ASSERT_TRUE(QTest::qWaitFor([this] { return !SourceItems().isEmpty(); }));
  EXPECT_EQ(SourceItems()[0]->text(), "Epson Perfection V39");
  EXPECT_TRUE(SourceItems()[0]->isChecked()) << "a first run takes the first source";
  EXPECT_EQ(TPrefs().ScanSource, "epson2:libusb:001:004");
  // The waiting scan went out exactly once, to the source just picked from the new list.
  EXPECT_EQ(fake.Asked, std::vector<std::string>{"epson2:libusb:001:004"});
  EXPECT_EQ(fake.Searches, 1);
  EXPECT_FALSE(fake.NetworkSearched) << "local devices only by default";

  // Opening the menu again searches no more; the network is searched only when asked.
  OpenScannerMenu();
  // The list found earlier is reused.
  EXPECT_EQ(fake.Searches, 1);
  QAction* network = nullptr;
  // The entry is found by its text, since it is an action and not a source.
  for (QAction* item : Form->SelectSource->actions())
    if (item->text() == "Search the &Network") network = item;
  ASSERT_NE(network, nullptr);
  network->trigger();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !SourceItems().isEmpty(); }));
  // The flag stays set from before, so this second search is not held back.
  EXPECT_EQ(fake.Searches, 2);
  EXPECT_TRUE(fake.NetworkSearched);
}

TEST_F(IntakeTest, SavingANewImageWithoutAlbumsTellsTheUser)
{
  fs::remove_all(AlbumDir());
  // Sets the base folders up again after the albums were removed, so the window starts with a
  // valid but empty collection.
  UseBase();
  CreateForm();
  ASSERT_TRUE(Form->LoadImage(Outside("lonely.jpg"), true));
  // The edit is what enables saving for a freshly opened image.
  Form->A_FlipH->trigger();
  ASSERT_TRUE(Form->A_SaveImage->isEnabled());
  AnswerBox(QMessageBox::Ok);
  Form->A_SaveImage->trigger();
  EXPECT_EQ(AskedTexts, std::vector<std::string>{"You must create a new album before adding a photo."});
  // Nothing was stored, so the image must still count as changed, or the edit could be lost at
  // close without a question.
  EXPECT_TRUE(Form->ImageChanged());
  EXPECT_FALSE(fs::exists(ImageDir() + "lonely.jpg"));

  // Nor does a right click on the image offer anything.
  Asked.clear();
  // Stands ready for a dialog that should not come: if one opened, it would be recorded and closed
  // instead of blocking the test.
  AnswerNext([this](QWidget* dialog) {
    Asked.push_back(dialog->windowTitle().toStdString());
    dialog->close();
  });
  QTest::mouseClick(Form->FImgView->viewport(), Qt::RightButton, {}, ViewCentre());
  // Gives a dialog opened with a delay the time to appear before the list is checked.
  QTest::qWait(20);
  EXPECT_TRUE(Asked.empty());
}

} // namespace
} // namespace pv
