// Many photos at once: the open dialog, "Add Folder..." and drops of several files or folders.
#include <fstream>
#include <set>

#include <QDateTime>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <png.h>

#include "dialogs/albumlistform.h"
#include "dialogs/usedimageform.h"
#include "imaging/exif.h"
#include "imaging/photoimport.h"
#include "organizer/batchintake.h"
#include "organizer/batchprogress.h"
#include "platform/names.h"
#include "widgets/imageview.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

TEST(BatchIntake, CaptionIsTheFileNameWithoutItsExtension)
{
  EXPECT_EQ(DefaultCaption("/a/b/IMG_0012.JPG"), "IMG_0012");
  // Just the part after the last dot is cut, so the dots inside "beach.at.dawn" stay in the
  // caption.
  EXPECT_EQ(DefaultCaption("/a/b/beach.at.dawn.jpeg"), "beach.at.dawn");
  // A leading dot begins the name, not an extension; cutting there would leave an empty caption.
  EXPECT_EQ(DefaultCaption("/a/b/.hidden"), ".hidden");
  EXPECT_EQ(DefaultCaption("noextension"), "noextension");
}

// Every test starts with two albums on disk, Summer (row 0, one photo) and Winter (row 1, empty),
// written before CreateForm so that the window reads them. The photos to add lie in a separate
// folder, so what turns up in the collection's folders came through the import. Dialog answers are
// queued before the action that opens the dialogs, and leave their titles and texts in Asked and
// AskedTexts for the checks that follow.
class BatchIntakeTest : public OrganizerTest {
protected:
  BatchIntakeTest()
  {
    UseBase();
    // The duplicate tests bring in files named s1.jpg and S1.JPG to collide with this one.
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}});
    WriteAlbum("20260101000001.alb", "Winter", 1, {});
  }

  // Builds the path only; the file need not exist.
  std::string Outside(const std::string& name) const { return FOutside.Path() + "/" + name; }

  // A JPEG whose camera says when it was taken (date "yyyy:mm:dd hh:mm:ss"), or without EXIF.
  std::string Jpeg(const std::string& name, const std::string& date = {}, int width = 64, int height = 48)
  {
    const std::string path = Outside(name);
    // The name may carry subfolders, as in "trip/more/S1.JPG".
    fs::create_directories(fs::path(path).parent_path());
    TBitmap32 bitmap(width, height);
    bitmap.Clear(0xFF406080);
    TJpegSegments segments;
    // 0xE1 is the APP1 segment that holds EXIF, 0x9003 the tag DateTimeOriginal and 2 its ASCII
    // type. EXIF text ends in a NUL that counts as part of the value, so it is appended
    // explicitly.
    if (!date.empty()) segments.push_back({0xE1, MakeExif({{eiExif, 0x9003, 2, date + '\0', {}}}, false)});
    SaveJpeg(bitmap, path, 90, segments);
    return path;
  }

  std::string Png(const std::string& name)
  {
    const std::string path = Outside(name);
    TBitmap32 picture(40, 30);
    picture.Clear(ARGB(255, 200, 40, 10));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 40;
    image.height = 30;
    image.format = PNG_FORMAT_BGRA;
    // A row stride of 0 lets libpng work it out from the width, which fits rows stored without
    // gaps.
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, picture.Bits(), 0, nullptr));
    return path;
  }

  static void SetYear(const std::string& path, int year)
  {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Qt sets a file time only on an open file. A date in mid-year stays in the same year whatever
    // the time zone.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(year, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
  }

  // The next dialog after the batch's progress window: it is asked about as a user answers a
  // message box, with OK.
  void AnswerReport()
  {
    // Polls instead of taking the next dialog, because the progress window may be the active one
    // for a while before the report. Form must exist by now, as it owns the timer.
    auto* timer = new QTimer(Form.get());
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || qobject_cast<TBatchProgress*>(dialog)) return;
      // Stopped before the checks, so a wrong dialog fails once and not again every 5 ms. The
      // timer is deleted later because this code runs inside its own signal.
      timer->stop();
      timer->deleteLater();
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      Asked.push_back(box->windowTitle().toStdString());
      AskedTexts.push_back((box->text() + "\n" + box->informativeText()).toStdString());
      box->button(QMessageBox::Ok)->click();
    });
    timer->start(5);
  }

  // Looks at one folder level and skips subfolders. A set makes the comparison independent of the
  // order in which the folder is listed.
  static std::set<std::string> Names(const std::string& folder)
  {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
  }

  std::set<std::string> AlbumImages() const
  {
    // Summer's image is put in up front, so it counts whether or not the loop meets it; a second
    // insert changes nothing. Compared with Names, the result shows both stray files and missing
    // ones.
    std::set<std::string> names{"s1.jpg"};
    for (int a = 0; a < Tree().AlbumCount(); ++a)
      for (int i = 0; i < Album(a)->PhotoCount(); ++i) names.insert(Photo(a, i)->Photo()->ImageFile);
    return names;
  }

  static std::string GeneratedName(int number)
  {
    char digits[8];
    // Padded to five digits, so number 1 gives the day text followed by "00001.jpg".
    std::snprintf(digits, sizeof digits, "%05d", number);
    return DayText(std::time(nullptr)) + digits + ".jpg";
  }

  // The point is in viewport coordinates, as a drop on the tree's viewport needs.
  QPoint NodeCentre(QTreeWidgetItem* node) const { return Tree().visualItemRect(node).center(); }

  TTempFolder FOutside;
};

// A folder as a camera and a phone leave it: photos of several kinds, two of them named like a
// photo already in the collection, one damaged, and a file that is no photo.
TEST_F(BatchIntakeTest, FolderComesInInTheOrderTakenThroughTheRulesOfOneFile)
{
  // The two dated JPEGs have just been written, so by file time they would come after the files
  // set to 2022 and 2023. Only their EXIF dates, 2020 and 2021, put them between flower (2019) and
  // s1 (2022).
  const std::string late = Jpeg("trip/late.jpg", "2021:06:01 09:00:00");
  const std::string early = Jpeg("trip/early.JPG", "2020:01:01 09:00:00", 48, 64);
  const std::string flower = Png("trip/flower.png");
  SetYear(flower, 2019);
  const std::string dup = Jpeg("trip/s1.jpg");
  SetYear(dup, 2022);
  // Differs from the collection's s1.jpg in case too, and must still count as the same name.
  const std::string dupInSub = Jpeg("trip/more/S1.JPG");
  SetYear(dupInSub, 2023);
  std::ofstream(Outside("trip/broken.jpg"), std::ios::binary) << "this is no picture";
  std::ofstream(Outside("trip/notes.txt")) << "not a photo";
  CreateForm();
  // With nothing selected, the batch has to ask for the album.
  Tree().Select(nullptr);

  // Add Folder: the folder, then its subfolders too, then the album, then one duplicate
  // question answered for both.
  AnswerNext([this](QWidget* dialog) {
    auto* folders = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(folders, nullptr);
    folders->setDirectory(QString::fromStdString(Outside("trip")));
    // Each handler queues the next one before it presses its own button, since that press can
    // bring up the next dialog before it returns.
    AnswerNext([this](QWidget* box) {
      auto* question = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(question, nullptr);
      Asked.push_back(question->windowTitle().toStdString());
      AnswerNext([this](QWidget* chooserDialog) {
        auto* chooser = qobject_cast<TAlbumListForm*>(chooserDialog);
        ASSERT_NE(chooser, nullptr);
        Asked.push_back(chooser->windowTitle().toStdString());
        chooser->lbAlbums->setCurrentRow(1);
        AnswerNext([this](QWidget* usedDialog) {
          auto* used = qobject_cast<TUsedImageForm*>(usedDialog);
          ASSERT_NE(used, nullptr);
          ASSERT_NE(used->btnYesToAll, nullptr);
          Asked.push_back(used->windowTitle().toStdString());
          AnswerReport();
          used->btnYesToAll->click();
        });
        chooser->btnOk->click();
      });
      question->button(QMessageBox::Yes)->click();
    });
    // QFileDialog::accept is protected; called through QDialog, the virtual call still reaches it.
    static_cast<QDialog*>(folders)->accept();
  });
  Form->A_AddFolder->trigger();

  EXPECT_EQ(Asked, (std::vector<std::string>{"Add Folder", "Add Photos to Album", "Image Already Used",
                                             "Photos Not Added"}));
  EXPECT_EQ(Captions(1), (std::vector<std::string>{"flower", "early", "late", "s1", "S1"}));
  std::vector<std::string> images;
  for (int i = 0; i < Album(1)->PhotoCount(); ++i) images.push_back(Photo(1, i)->Photo()->ImageFile);
  // Numbers are given out in the order the photos come in, and only to those that need a new name:
  // the converted PNG gets 0, the two duplicates 1 and 2. early.JPG and late.jpg keep their names
  // and use up none.
  EXPECT_EQ(images, (std::vector<std::string>{GeneratedName(0), "early.JPG", "late.jpg", GeneratedName(1),
                                              GeneratedName(2)}));
  EXPECT_EQ(ImageKindOf(ImageDir() + GeneratedName(0)), ikJpeg) << "the PNG came in as a JPEG";
  EXPECT_EQ(FileBytes(ImageDir() + "late.jpg"), FileBytes(late)) << "a JPEG is copied as it is";
  EXPECT_EQ(FileBytes(ImageDir() + GeneratedName(1)), FileBytes(dup));
  for (int i = 0; i < Album(1)->PhotoCount(); ++i) {
    const TPhoto& photo = *Photo(1, i)->Photo();
    EXPECT_EQ(photo.ImageSize, fs::file_size(ImageDir() + photo.ImageFile));
    EXPECT_EQ(photo.ThumbSize, fs::file_size(ThumbDir() + photo.ImageFile));
  }
  // The long side of 64 becomes 90, so the width is 90 * 48 / 64 = 67 in whole numbers, and 67 + 8
  // = 75.
  EXPECT_EQ(LoadJpeg(ThumbDir() + "early.JPG").Width(), 90 * 48 / 64 + 8) << "a portrait thumbnail";
  EXPECT_EQ(Names(ImageDir()), AlbumImages()) << "nothing of the damaged file stays";
  EXPECT_EQ(Names(ThumbDir()), AlbumImages());
  ASSERT_EQ(AskedTexts.size(), 1u);
  // Only broken.jpg is counted; notes.txt, found while going through a folder, is passed over
  // without a report.
  EXPECT_NE(AskedTexts[0].find("1 of the files could not be added to \"Winter\""), std::string::npos);
  EXPECT_EQ(Album(0)->PhotoCount(), 1);
  EXPECT_TRUE(Album(1)->isExpanded());
  EXPECT_TRUE(Form->AlbumsChanged());
  EXPECT_TRUE(Form->WorkImage().Empty()) << "the editor is not involved";

  // Saved and read again, the album holds the same photos in the same order.
  ASSERT_TRUE(Form->SaveAlbums());
  Form.reset();
  CreateForm();
  EXPECT_EQ(Captions(1), (std::vector<std::string>{"flower", "early", "late", "s1", "S1"}));
}

TEST_F(BatchIntakeTest, NoToAllLeavesEveryUsedNameOut)
{
  const std::string one = Jpeg("s1.jpg");
  const std::string two = Jpeg("more/S1.JPG");
  const std::string fresh = Jpeg("fresh.jpg");
  CreateForm();
  // The used photo's album has its photos still in its file: the check reads them from there.
  ASSERT_FALSE(Album(0)->UnreadFile().empty());
  AnswerNext([this](QWidget* dialog) {
    auto* used = qobject_cast<TUsedImageForm*>(dialog);
    ASSERT_NE(used, nullptr);
    Asked.push_back(used->windowTitle().toStdString());
    used->btnNoToAll->click();
  });
  EXPECT_TRUE(DragFiles(Tree().viewport(), {one, two, fresh}, NodeCentre(Album(1))));
  EXPECT_EQ(Asked, std::vector<std::string>{"Image Already Used"});
  EXPECT_EQ(Captions(1), std::vector<std::string>{"fresh"});
  // s1.jpg is Summer's own image, there from the start.
  EXPECT_EQ(Names(ImageDir()), (std::set<std::string>{"s1.jpg", "fresh.jpg"}));
  EXPECT_FALSE(Album(0)->UnreadFile().empty()) << "and leaves them there";
}

// A cancel half-way keeps the photos that are in, each with its image and thumbnail, and
// leaves no other file in the collection's folders.
TEST_F(BatchIntakeTest, CancelKeepsWhatIsInAndNoHalfCopiedFile)
{
  constexpr int count = 40;
  // Counting from 100 keeps every number at three digits, p100 to p139, so the names sort as the
  // numbers do.
  for (int i = 0; i < count; ++i) Jpeg("many/p" + std::to_string(100 + i) + ".jpg", {}, 640, 480);
  CreateForm();
  // A selected album means no chooser, so the first dialog to answer is the progress window.
  Tree().Select(Album(1));
  AnswerNext([](QWidget* dialog) {
    auto* progress = qobject_cast<TBatchProgress*>(dialog);
    ASSERT_NE(progress, nullptr);
    auto* watch = new QTimer(progress);
    QObject::connect(watch, &QTimer::timeout, progress, [progress] {
      // Waiting for 2 guarantees that some photos are in. More may follow before a tick sees it,
      // so the checks below take a range and not an exact count.
      if (progress->pbProgress->value() >= 2) progress->btnCancel->click();
    });
    watch->start(1);
  });
  EXPECT_TRUE(DragFiles(Form->FImgView->viewport(), {Outside("many")}, Form->FImgView->viewport()->rect().center()))
      << "a folder may be dropped";
  const int kept = Album(1)->PhotoCount();
  EXPECT_GE(kept, 2);
  EXPECT_LT(kept, count);
  EXPECT_EQ(Names(ImageDir()), AlbumImages());
  EXPECT_EQ(Names(ThumbDir()), AlbumImages());
  EXPECT_TRUE(AskedTexts.empty()) << "a cancel is no failure to report";
  EXPECT_TRUE(Form->FStatusPanels[3]->text().startsWith(QString("%1 of %2 photos added").arg(kept).arg(count)))
      << Form->FStatusPanels[3]->text().toStdString();
}

TEST_F(BatchIntakeTest, SeveralFilesDroppedOnTheViewGoToTheSelectedAlbumOrTheChosenOne)
{
  const std::string a = Jpeg("a.jpg", "2020:01:01 00:00:00");
  const std::string b = Jpeg("b.jpg", "2019:01:01 00:00:00");
  const std::string c = Jpeg("c.jpg");
  CreateForm();
  const QPoint centre = Form->FImgView->viewport()->rect().center();

  // An album selected: no question.
  Tree().Select(Album(1));
  EXPECT_TRUE(DragFiles(Form->FImgView->viewport(), {a, b}, centre));
  // Dropped as a, b but added as b, a: the 2019 photo goes before the 2020 one.
  EXPECT_EQ(Captions(1), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(Asked.empty());

  // None selected: the chooser asks, offering the album used last.
  Tree().Select(nullptr);
  // Stays -1 if no chooser opens, which no row can match.
  int offered = -1;
  AnswerNext([&offered](QWidget* dialog) {
    auto* chooser = qobject_cast<TAlbumListForm*>(dialog);
    ASSERT_NE(chooser, nullptr);
    offered = chooser->lbAlbums->currentRow();
    chooser->btnCancel->click();
  });
  // none.txt is never written; its path just makes this a drop of several files.
  DragFiles(Form->FImgView->viewport(), {c, Outside("none.txt")}, centre);
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(Captions(1).size(), 2u) << "cancelled: nothing added";
  EXPECT_FALSE(fs::exists(ImageDir() + "c.jpg"));
}

TEST_F(BatchIntakeTest, OpenDialogTakesSeveralFiles)
{
  const std::string a = Jpeg("one.jpg");
  const std::string b = Jpeg("two.jpg");
  std::ofstream(Outside("list.txt")) << "not a photo";
  CreateForm();
  // A selected photo stands for its album, so the files go to Summer without a question.
  Tree().Select(Photo(0, 0));
  AnswerNext([&](QWidget* dialog) {
    auto* open = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(open, nullptr);
    open->setDirectory(QString::fromStdString(FOutside.Path()));
    // "fileNameEdit" is the object name of the input line in Qt's own file dialog, which reads
    // several quoted names as several files in the folder shown.
    open->findChild<QLineEdit*>("fileNameEdit")->setText("\"one.jpg\" \"two.jpg\" \"list.txt\"");
    AnswerReport();
    static_cast<QDialog*>(open)->accept();
  });
  Form->A_NewImage->trigger();
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Beach", "one", "two"}));
  ASSERT_EQ(AskedTexts.size(), 1u);
  // Unlike a text file met inside a folder, one picked by name is reported.
  EXPECT_NE(AskedTexts[0].find("list.txt: not a kind of photo"), std::string::npos) << AskedTexts[0];
}

// The chooser of one photo offers the album selected in the tree, else the one used last.
TEST_F(BatchIntakeTest, ChooserOffersTheSelectedAlbumElseTheLastUsed)
{
  CreateForm();
  const auto offeredFor = [this](QTreeWidgetItem* selected) {
    EXPECT_TRUE(Form->LoadImage(Jpeg("x.jpg"), true));
    // Selected after the photo is loaded, so this is the selection the chooser sees.
    Tree().Select(selected);
    int offered = -1;
    AnswerNext([this, &offered](QWidget* dialog) {
      auto* chooser = qobject_cast<TAlbumListForm*>(dialog);
      ASSERT_NE(chooser, nullptr);
      offered = chooser->lbAlbums->currentRow();
      AnswerPhotoForm("Added");
      chooser->btnOk->click();
    });
    Form->ChooseAlbumAndAdd();
    return offered;
  };
  EXPECT_EQ(offeredFor(Photo(0, 0)), 0);
  EXPECT_EQ(offeredFor(Album(1)), 1);
  // Depends on the call before it, which added to Winter; the first call added to Summer.
  EXPECT_EQ(offeredFor(nullptr), 1) << "Winter was used last";
  EXPECT_EQ(Captions(1), (std::vector<std::string>{"Added", "Added"}));
}

} // namespace
} // namespace pv
