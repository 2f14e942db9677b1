// Editing the album tree: new albums, renames, drags, copies, removals and the status bar.
#include <ctime>
#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

#include "dialogs/delalbumform.h"
#include "dialogs/photoform.h"
#include "organizer/imagematch.h"
#include "organizer/sizetext.h"
#include "organizer_fixture.h"
#include "platform/names.h"
#include "widgets/picturebox.h"

namespace pv {
namespace {


// Starts the tests from two saved albums, Summer with three photos and Winter with two. The tests
// address nodes by index, so Photo(1, 0) is Snow until something moves.
class AlbumTreeTest : public OrganizerTest {
protected:
  AlbumTreeTest()
  {
    UseBase();
    WriteAlbum("20260101000000.alb", "Summer", 0,
               {{"s1.jpg", "Beach"}, {"s2.jpg", "Dunes"}, {"s3.jpg", "Harbour"}});
    WriteAlbum("20260101000001.alb", "Winter", 1, {{"w1.jpg", "Snow"}, {"w2.jpg", "Ice"}});
  }

  // Finds the open in-place editor, or null when no title is being edited. Qt makes item editors
  // children of the viewport and deletes a closed one later from the event loop, so a hidden
  // editor may still be among the children and has to be passed over.
  QLineEdit* LabelEditor() const
  {
    for (QLineEdit* edit : Tree().viewport()->findChildren<QLineEdit*>())
      if (edit->isVisible()) return edit;
    return nullptr;
  }
};

TEST_F(AlbumTreeTest, NewAlbumStartsRenamingAndEscapeKeepsTheTitle)
{
  CreateForm();
  Form->A_NewAlbum->trigger();
  ASSERT_EQ(Tree().AlbumCount(), 3);
  TTreeNode* node = Album(2);
  EXPECT_EQ(node->Album()->Title, "New Album");
  // The new album goes to the end, so its position equals its index after the two existing albums.
  EXPECT_EQ(node->Album()->Position, 2);
  EXPECT_TRUE(Form->AlbumsChanged());
  QLineEdit* editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "New Album");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(LabelEditor(), nullptr);
  EXPECT_EQ(node->text(0), "New Album");

  ASSERT_TRUE(Form->SaveAlbums());
  const std::string file = JoinStoredName(AlbumDir(), node->Album()->FileName);
  // Reading the file back shows that the title kept by Escape is also the one saved.
  EXPECT_EQ(TAlbum(file).Title, "New Album");
  // The name depends on the clock, so just its length is compared: 14 digits and ".alb" make 18
  // characters.
  EXPECT_EQ(node->Album()->FileName.size(), std::string("yyyymmddhhnnss.alb").size());
}

// The file name holds the time down to the second, so two albums made in quick succession would
// share a file if the name were not checked against the ones in use.
TEST_F(AlbumTreeTest, NewAlbumsInOneSecondGetDifferentFiles)
{
  CreateForm();
  Form->A_NewAlbum->trigger();
  Form->A_NewAlbum->trigger();
  EXPECT_NE(Album(2)->Album()->FileName, Album(3)->Album()->FileName);
}

TEST_F(AlbumTreeTest, RenameOnlyAlbumsInPlace)
{
  CreateForm();
  Tree().setCurrentItem(Album(1));
  Form->TreeEditClick();
  QLineEdit* editor = LabelEditor();
  ASSERT_NE(editor, nullptr);
  editor->setText("Winter 2026");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the edit is committed from the event loop
  EXPECT_EQ(Album(1)->Album()->Title, "Winter 2026");
  EXPECT_TRUE(Form->AlbumsChanged());

  Tree().setCurrentItem(Photo(0, 0));
  Tree().editItem(Photo(0, 0));
  EXPECT_EQ(LabelEditor(), nullptr) << "captions change through the properties dialog";
}

TEST_F(AlbumTreeTest, DragWithinAnAlbumReorders)
{
  CreateForm();
  // A drop within the same album acts at once: no menu opens, and the selection follows the photo
  // to its new place.
  DropNode(Photo(0, 2), Photo(0, 0));
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Harbour", "Beach", "Dunes"}));
  EXPECT_FALSE(Form->FPhotoMenu->isVisible());
  EXPECT_EQ(Tree().Selected(), Photo(0, 0));
  EXPECT_TRUE(Form->AlbumsChanged());
  // Taking Harbour out of place 0 shifts Dunes from place 2 to 1, so Harbour goes in at 1. Using
  // the old index would put it after Dunes.
  DropNode(Photo(0, 0), Photo(0, 2));  // downwards: just before the target
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Beach", "Harbour", "Dunes"}));
}

// Dropping on the album's node differs from dropping on one of its photos: the menu asks first,
// and a move then puts the photo at the end and leaves the album selected.
TEST_F(AlbumTreeTest, DragOntoOwnAlbumOffersMoveAndCopy)
{
  CreateForm();
  DropNode(Photo(0, 0), Album(0));
  ASSERT_TRUE(Form->FPhotoMenu->isVisible());
  EXPECT_EQ(Form->FPhotoMenu->actions(), (QList<QAction*>{Form->PhotoMove, Form->PhotoCopy}));
  // The menu is hidden before the action runs, so the window has to remember the dropped photo and
  // its target after the menu closes.
  Form->FPhotoMenu->hide();
  Form->PhotoMove->trigger();
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Dunes", "Harbour", "Beach"}));
  EXPECT_EQ(Tree().Selected(), Album(0));
}

TEST_F(AlbumTreeTest, CopyToAnotherAlbumMakesNewFilesAndKeepsTheSource)
{
  CreateForm();
  // The target is Ice, so the copy goes in before it, between Snow and Ice.
  DropNode(Photo(0, 1), Photo(1, 1));
  ASSERT_TRUE(Form->FPhotoMenu->isVisible());
  Form->FPhotoMenu->hide();
  Form->PhotoCopy->trigger();

  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Beach", "Dunes", "Harbour"}));
  EXPECT_EQ(Captions(1), (std::vector<std::string>{"Snow", "Dunes", "Ice"}));
  const TPhoto& copy = *Photo(1, 1)->Photo();
  // Copies are named by the day and a five-digit number that starts at 00000 here.
  const std::string expected = DayText(std::time(nullptr)) + "00000.jpg";
  EXPECT_EQ(copy.ImageFile, expected);
  EXPECT_EQ(copy.ImageSize, Photo(0, 1)->Photo()->ImageSize);
  EXPECT_EQ(FileBytes(ImageDir() + expected), FileBytes(ImageDir() + "s2.jpg"));
  EXPECT_EQ(FileBytes(ThumbDir() + expected), FileBytes(ThumbDir() + "s2.jpg"));
  EXPECT_EQ(Photo(0, 1)->Photo()->ImageFile, "s2.jpg");

  // The next copy of the day takes the next number.
  DropNode(Photo(0, 0), Album(1));
  Form->FPhotoMenu->hide();
  Form->PhotoCopy->trigger();
  EXPECT_EQ(Photo(1, 3)->Photo()->ImageFile, DayText(std::time(nullptr)) + "00001.jpg");
  // The stored number is that of the latest copy: the two copies took 0 and 1.
  EXPECT_EQ(TPrefs().FileNum, 1);
}

TEST_F(AlbumTreeTest, AlbumDraggedOntoEmptySpaceGoesBeforeTheLastAlbum)
{
  WriteAlbum("20260101000002.alb", "Autumn", 2, {});
  CreateForm();
  // A null target stands for the empty space below the nodes. Summer leaves the first place and
  // goes in before Autumn, which stays last.
  DropNode(Album(0), nullptr);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Winter", "Summer", "Autumn"}));
  EXPECT_EQ(Tree().Selected(), Album(1));
  DropNode(Album(1), Photo(0, 1));  // onto a photo: before that photo's album
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Summer", "Winter", "Autumn"}));
}

TEST_F(AlbumTreeTest, RemovingAnAlbumDeletesItsFileAndThumbnails)
{
  // The thumbnails and the album file go in both passes; the full images go just when the box is
  // ticked.
  for (const bool eraseImages : {false, true}) {
    SCOPED_TRACE(eraseImages);
    // Clears the albums written by the constructor or the pass before, Winter among them, so that
    // Summer is the one album and its removal empties the tree.
    fs::remove_all(Base() + "Albums");
    UseBase();
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}, {"s2.jpg", "Dunes"}});
    CreateForm();
    Click(Album(0));
    // The answer has to be set up before the click that opens the dialog.
    AnswerNext([eraseImages](QWidget* dialog) {
      auto* form = qobject_cast<TDelAlbumForm*>(dialog);
      ASSERT_NE(form, nullptr);
      form->cxDeleteFile->setChecked(eraseImages);
      form->btnYes->click();
    });
    Form->TreeDeleteClick();
    EXPECT_EQ(Tree().AlbumCount(), 0);
    EXPECT_EQ(Tree().Selected(), nullptr);
    EXPECT_FALSE(fs::exists(AlbumDir() + "20260101000000.alb"));
    for (const char* name : {"s1.jpg", "s2.jpg"}) {
      EXPECT_FALSE(fs::exists(ThumbDir() + name));
      EXPECT_EQ(fs::exists(ImageDir() + name), !eraseImages);
    }
    EXPECT_TRUE(Form->AlbumsChanged());
    // With no album left the save action is off, although the albums count as changed.
    EXPECT_FALSE(Form->A_SaveAlbums->isEnabled());
    // The window goes before the next pass replaces the album files under it.
    Form.reset();
  }
}

TEST_F(AlbumTreeTest, CancelledRemovalChangesNothing)
{
  CreateForm();
  Click(Album(1));
  AnswerNext([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
  Form->TreeDeleteClick();
  EXPECT_EQ(Tree().AlbumCount(), 2);
  EXPECT_TRUE(fs::exists(AlbumDir() + "20260101000001.alb"));
  EXPECT_TRUE(fs::exists(ThumbDir() + "w1.jpg"));
  EXPECT_FALSE(Form->AlbumsChanged());
}

TEST_F(AlbumTreeTest, StatusBarShowsSizesInKilobytesUpToOneMegabyte)
{
  CreateForm();
  struct TCase {
    uint32_t Bytes;
    const char* Text;
  };
  // The limit belongs to kilobytes: 1048576 bytes show as 1024KB, and one byte more switches to
  // 1MB. Fractions are dropped, so 1023 bytes show as 0KB.
  for (const TCase& test : {TCase{1048576, "1024KB"}, TCase{1048577, "1MB"}, TCase{1023, "0KB"}}) {
    // The panel shows image and thumbnail together, so the 1000 taken off here come back through
    // ThumbSize.
    Photo(1, 0)->Photo()->ImageSize = test.Bytes - 1000;
    Photo(1, 0)->Photo()->ThumbSize = 1000;
    Click(Photo(1, 0));
    EXPECT_EQ(Form->FStatusPanels[1]->text(), test.Text);
    EXPECT_EQ(Form->FStatusPanels[2]->text(), "w1.jpg");
  }
  EXPECT_EQ(Form->ImageSource(), isAlbum);
  EXPECT_FALSE(Form->FThumbView->Picture().isNull());

  // An album shows the sum over its photos.
  Photo(1, 0)->Photo()->ImageSize = 1048576 - 1000;
  Photo(1, 1)->Photo()->ImageSize = 1048576;
  // The first photo still has ThumbSize 1000 from the loop and adds up to 1048576. The second adds
  // 2097151, which makes 3145727, one byte short of 3MB, and so shows as 2MB.
  Photo(1, 1)->Photo()->ThumbSize = 1048576 - 1;
  Click(Album(1));
  EXPECT_EQ(Form->FStatusPanels[1]->text(), "2MB");
}

TEST_F(AlbumTreeTest, DuplicateLookupIgnoresLetterCaseAndFolder)
{
  CreateForm();
  EXPECT_EQ(Form->FindPhotoByFile("/somewhere/else/W2.JPG"), Photo(1, 1));
  EXPECT_EQ(Form->FindPhotoByFile("C:\\Photos\\s1.Jpg"), Photo(0, 0));
  EXPECT_EQ(Form->FindPhotoByFile("/tmp/w3.jpg"), nullptr);
  // Starts as a real node, so that the check below proves a failed lookup sets it to null.
  TTreeNode* found = Photo(0, 0);
  EXPECT_EQ(Form->CheckDupImage("/tmp/other.jpg", found), -1);
  EXPECT_EQ(found, nullptr);
  // Only a to z are folded.
  EXPECT_FALSE(SameImageName("\xC3\xA9t\xC3\xA9.jpg", "\xC3\x89T\xC3\x89.JPG"));
}

TEST_F(AlbumTreeTest, ShowFullImageLoadsThePhotoIntoTheEditor)
{
  CreateForm();
  Click(Photo(0, 2));
  // A click shows the thumbnail and leaves the editor empty, so there is nothing to discard until
  // the full image is loaded.
  EXPECT_FALSE(Form->A_Discard->isEnabled());
  Form->ShowFullImage();
  EXPECT_EQ(Form->ImageSource(), isAlbum);
  EXPECT_TRUE(Form->A_Discard->isEnabled());
  EXPECT_TRUE(Form->A_FitWidth->isEnabled());
  // An album photo shown unchanged closes without a question.
  EXPECT_TRUE(Form->close());
}

TEST_F(AlbumTreeTest, RightClickSelectsAndOpensTheMenuWithoutTouchingTheDisplay)
{
  CreateForm();
  Click(Photo(0, 0));
  // Scrolling expands the album and brings the photo into view; without that, visualItemRect could
  // give an empty rectangle and the click would miss the node.
  Tree().scrollToItem(Photo(1, 1));
  QTest::mouseClick(Tree().viewport(), Qt::RightButton, {}, Tree().visualItemRect(Photo(1, 1)).center());
  ASSERT_TRUE(Form->FTreeMenu->isVisible());
  EXPECT_EQ(Tree().Selected(), Photo(1, 1));
  EXPECT_TRUE(Form->TreeEdit->isEnabled());
  EXPECT_TRUE(Form->TreeShowImage->isEnabled());
  // The panel still names the photo clicked with the left button, while the selection has already
  // moved on.
  EXPECT_EQ(Form->FStatusPanels[2]->text(), "s1.jpg");
  Form->FTreeMenu->hide();

  QTest::mouseClick(Tree().viewport(), Qt::RightButton, {}, Tree().visualItemRect(Album(0)).center());
  EXPECT_FALSE(Form->TreeEdit->isEnabled());
  EXPECT_FALSE(Form->TreeShowImage->isEnabled());
  EXPECT_TRUE(Form->TreeDelete->isEnabled());
  Form->FTreeMenu->hide();
}

TEST_F(AlbumTreeTest, PhotoPropertiesShowThatPhotosPictureAndRenameTheNode)
{
  CreateForm();
  Click(Photo(0, 0));
  Form->ShowFullImage();  // the editor now shows s1.jpg
  Tree().setCurrentItem(Photo(1, 0));  // selected without a click, as a right click does
  // The picture is copied out here because it is compared after the dialog has closed.
  QImage picture;
  AnswerNext([&picture](QWidget* dialog) {
    auto* form = qobject_cast<TPhotoForm*>(dialog);
    ASSERT_NE(form, nullptr);
    picture = form->FImage->Picture();
    form->edCaption->setText("Fresh snow");
    form->btnOk->click();
  });
  Form->TreeEditClick();
  const QColor expected = QImage(QString::fromStdString(ImageDir() + "w1.jpg")).pixelColor(80, 60);
  ASSERT_FALSE(picture.isNull());
  const QColor shown = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  // The tolerance of 8 leaves room for the small colour shifts of scaling and JPEG decoding.
  EXPECT_NEAR(shown.green(), expected.green(), 8);
  EXPECT_NEAR(shown.blue(), expected.blue(), 8);
  const QColor other = QImage(QString::fromStdString(ImageDir() + "s1.jpg")).pixelColor(80, 60);
  // Proves that the checks above can tell the photos apart. A picture within 8 in both channels is
  // at most 16 away in sum, so s1.jpg, more than 40 away, could not pass for w1.jpg.
  EXPECT_GT(std::abs(other.green() - expected.green()) + std::abs(other.blue() - expected.blue()), 40);
  EXPECT_EQ(Photo(1, 0)->text(0), "Fresh snow");
  EXPECT_EQ(Photo(1, 0)->Photo()->Caption, "Fresh snow");
  EXPECT_TRUE(Form->AlbumsChanged());
}

TEST_F(AlbumTreeTest, HintsGoToToolTipAndStatusPanel)
{
  CreateForm();
  EXPECT_EQ(Form->A_NewAlbum->toolTip(), "New Album");
  // Qt sends the status tip to the given widget as an event; the window has to route it to the
  // fourth panel, whether it comes from a toolbar or the tree.
  Form->A_NewAlbum->showStatusText(Form->FileBar);
  EXPECT_EQ(Form->FStatusPanels[3]->text(), "Create a new album");
  EXPECT_EQ(Tree().toolTip(), "Albums and photos");
  Form->TreeDelete->showStatusText(&Tree());
  EXPECT_EQ(Form->FStatusPanels[3]->text(), "Delete album or slide/Delete the selected album/slide");
  EXPECT_TRUE(Form->FStatusPanels[0]->text().isEmpty());
}

TEST_F(AlbumTreeTest, AlbumTitlesInTreeOrder)
{
  CreateForm();
  EXPECT_EQ(Form->AlbumTitles(), (QStringList{"Summer", "Winter"}));
}

} // namespace
} // namespace pv
