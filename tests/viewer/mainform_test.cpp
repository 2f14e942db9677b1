// The viewer's main window over a disc folder made by the test.
#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "platform/files.h"
#include "viewer/slideshowform.h"
#include "viewer_fixture.h"
#include "widgets/imageview.h"

namespace pv::viewer {
namespace {

// The tests open a real main window over a disc folder written under Root(), work its widgets and
// read their state back. WriteDisc and WriteFile lay out the folder and must come before
// CreateForm, which reads it; files are damaged or removed between the two. Dialogs run inside the
// call that opens them, so AnswerBox or AnswerNext is set up before that call, and Boxes keeps the
// message texts for later checks. SaveImageTest writes its disc and opens the window in its
// constructor, so its tests start with a photo shown.
std::string Text(const QLabel* label) { return label->text().toStdString(); }

// Each photo gives file name, caption, width, height and note lines. Counts, widths and notes
// differ between the albums, so a check can tell whose data is on screen; only the first photo has
// a note.
const std::vector<TDiscAlbum> TwoAlbums = {
    {"Summer", {{"beach.jpg", "Beach", 320, 200, {"first line", "second"}}, {"tower.jpg", "Tower", 100, 240}}},
    {"Winter", {{"snow.jpg", "Snow", 200, 200}}},
};

TEST_F(ViewerTest, CaptionIsTheDiscTitleWhenThereIsOne)
{
  WriteDisc(TwoAlbums);
  CreateForm();
  EXPECT_EQ(Form->windowTitle(), "Pictorvale Viewer");

  // The line end is not part of the title: 14 bytes are written and 12 characters expected. The
  // form is created again to pick the file up.
  WriteFile("title.txt", "Holiday 2004\r\n");
  CreateForm();
  EXPECT_EQ(Form->windowTitle(), "Holiday 2004");
  EXPECT_EQ(Form->DiscTitle(), "Holiday 2004");
}

TEST_F(ViewerTest, StartShowsTheFirstAlbumAndItsFirstPhoto)
{
  WriteDisc(TwoAlbums);
  CreateForm();
  ASSERT_EQ(Form->cbxAlbums->count(), 2);
  EXPECT_EQ(Form->cbxAlbums->itemText(1), "Winter");
  EXPECT_EQ(Form->cbxAlbums->currentIndex(), 0);
  EXPECT_EQ(Form->CurrentAlbum(), 0);
  EXPECT_TRUE(Form->btnSlideShow->isEnabled());
  ASSERT_EQ(Form->ThumbCount(), 2);
  // The tower photo is only 100 pixels wide, so 120 is the thumbnail's own width and not the
  // photo's.
  EXPECT_EQ(Form->Thumb(1).Width(), 120);
  EXPECT_EQ(Form->CurrentRow(), 0);
  EXPECT_EQ(Text(Form->lblCaption), "Beach");
  EXPECT_EQ(Form->FImgView->Bitmap().Width(), 320);
  // The main window runs the note lines together; the memo wraps them.
  EXPECT_EQ(Form->FCommentary->toPlainText(), "first linesecond");
  // Compared with the label and not with a fixed percentage, as the two must agree whatever the
  // fit gave.
  EXPECT_EQ(Form->FStatusPanels[1]->text(), Form->lblZoom->text());
}

// Photos open whole until the user presses another fit; that choice holds for the next photos
// and the next start.
TEST_F(ViewerTest, PhotosOpenWholeUntilTheUserChoosesAnotherFit)
{
  WriteDisc({{"Shapes", {{"wide.jpg", "Wide", 3000, 1000}, {"tall.jpg", "Tall", 1000, 3000}, {"small.jpg", "Small", 150, 150}}}});
  CreateForm();
  // The rows cover the three limits of a whole fit: the width, the height, and the scale of 1 that
  // a small photo stops at.
  for (int row : {0, 1, 2}) {
    Form->SetCurrentRow(row);
    EXPECT_TRUE(Form->sbFitWindow->isChecked()) << row;
    EXPECT_EQ(Form->FImgView->horizontalScrollBar()->maximum(), 0) << row;
    EXPECT_EQ(Form->FImgView->verticalScrollBar()->maximum(), 0) << row;
  }
  EXPECT_FLOAT_EQ(Form->FImgView->Scale(), 1.0f);  // a small photo is never enlarged

  // A menu item fits without choosing.
  Form->SetCurrentRow(0);
  Form->ImageFitHeight->trigger();
  Form->SetCurrentRow(1);
  EXPECT_TRUE(Form->sbFitWindow->isChecked());

  // Unlike the menu item, the button changes the mode that later photos open with.
  Form->sbFitWidth->click();
  Form->SetCurrentRow(0);
  EXPECT_TRUE(Form->sbFitWidth->isChecked());
  // Zoom steps are a factor of 10^0.01 apart, about 2.3%, so rounding to the nearest one moves the
  // width by at most about 1.2%.
  EXPECT_NEAR(Form->FImgView->Scale() * 3000, Form->FImgView->FitArea().width(), 3000 * 0.012);
  // A second window over the same disc stands for the next start, so the mode has to outlive the
  // form.
  CreateForm();
  EXPECT_TRUE(Form->sbFitWidth->isChecked());
}

// The whole photo in a wide and a tall window, on the zoom step that still shows all of it.
TEST_F(ViewerTest, FitWindowShowsTheWholePhotoInAnyView)
{
  const std::vector<TDiscPhoto> photos = {
      {"wide.jpg", "Wide", 3000, 1000}, {"tall.jpg", "Tall", 1000, 3000}, {"photo.jpg", "Photo", 1600, 1200},
      {"small.jpg", "Small", 300, 200}};
  WriteDisc({{"Shapes", photos}});
  CreateForm();
  for (const QSize window : {QSize(1400, 650), QSize(820, 1100)}) {
    Form->resize(window);
    // The wait runs the event loop well past the settle time, so the view has its new size and fit
    // before its room is measured.
    QTest::qWait(3 * FitSettleMs);
    const QSize room = Form->FImgView->contentsRect().size();
    // Makes sure that the view itself turned wide and then tall; otherwise both passes could test
    // the same shape.
    ASSERT_EQ(room.width() > room.height(), window.width() > window.height());
    for (std::size_t i = 0; i < photos.size(); ++i) {
      const TDiscPhoto& photo = photos[i];
      SCOPED_TRACE(photo.Caption + " in " + std::to_string(room.width()) + "x" + std::to_string(room.height()));
      Form->SetCurrentRow(int(i));
      // In a room of 1000x500 the wide photo gives min(1, 0.333, 0.5) = 0.333, the tall one min(1,
      // 1, 0.167) = 0.167, and the small one stays at 1.
      const float whole = std::min({1.0f, float(room.width()) / photo.Width, float(room.height()) / photo.Height});
      EXPECT_LE(Form->FImgView->Scale(), whole);
      // Going down to the step below loses less than 2.3%, which 0.97 allows; a fit two steps too
      // small could fail here.
      EXPECT_GT(Form->FImgView->Scale(), whole * 0.97f);  // the nearest zoom step below
      EXPECT_EQ(Form->FImgView->horizontalScrollBar()->maximum(), 0);
      EXPECT_EQ(Form->FImgView->verticalScrollBar()->maximum(), 0);
    }
  }
}

TEST_F(ViewerTest, FitToWidthMovesTheZoomToTheNearestStep)
{
  WriteDisc({{"Wide", {{"wide.jpg", "Wide", 3000, 100}, {"wider.jpg", "Wider", 7000, 60}}}});
  CreateForm();
  Form->sbFitWidth->click();

  // 3000 pixels into 600 pixels of room: 0.2, step -70, whose scale 10^-0.7 replaces the fit.
  const QSize frame = Form->FImgView->size() - Form->FImgView->FitArea();
  // The frame is the part of the view's size outside its fit area. Adding it back makes the fit
  // area exactly 600x400, whatever the style's borders are.
  Form->FImgView->resize(QSize(600, 400) + frame);
  EXPECT_EQ(Form->TrackBar1->value(), -70);
  EXPECT_NEAR(Form->FImgView->Scale(), 0.19953f, 0.00001f);
  EXPECT_EQ(Text(Form->lblZoom), "20%");
  EXPECT_EQ(Form->FStatusPanels[1]->text(), "20%");

  // A fit that lands on the same step keeps its own exact scale.
  Form->FImgView->resize(QSize(601, 400) + frame);
  // 601 / 3000 is 0.20033, or -69.8 in steps, which rounds to -70 again. The bar does not move, so
  // no step scale takes the place of the fit.
  EXPECT_EQ(Form->TrackBar1->value(), -70);
  EXPECT_FLOAT_EQ(Form->FImgView->Scale(), 601.0f / 3000.0f);

  // More than ten times wider than the view: the smallest step, a little wider than the view.
  Form->SetCurrentRow(1);
  Form->FImgView->resize(QSize(600, 400) + frame);
  // 600 / 7000 is about 0.086, which would be step -107, but the bar stops at -100. At 0.1 the
  // picture is 700 pixels wide in 600 pixels of room.
  EXPECT_EQ(Form->TrackBar1->value(), -100);
  EXPECT_FLOAT_EQ(Form->FImgView->Scale(), 0.1f);
  EXPECT_EQ(Text(Form->lblZoom), "10%");
}

TEST_F(ViewerTest, FittedPhotosDoNotScroll)
{
  WriteDisc({{"Mixed", {{"wide.jpg", "Wide", 2000, 900}, {"tall.jpg", "Tall", 700, 1900}, {"long.jpg", "Long", 3000, 1400}}}});
  CreateForm();
  for (int row = 0; row < 3; ++row) {
    Form->SetCurrentRow(row);
    // Lets events still queued after the switch run, so the scroll ranges checked are the final
    // ones.
    QApplication::processEvents();
    EXPECT_EQ(Form->FImgView->horizontalScrollBar()->maximum(), 0) << row;
    EXPECT_EQ(Form->FImgView->verticalScrollBar()->maximum(), 0) << row;
  }
}

TEST_F(ViewerTest, FitToHeightSizesATallPhotoByTheViewsHeight)
{
  WriteDisc({{"Tall", {{"tall.jpg", "Tall", 100, 2400}}}});
  CreateForm();
  Form->sbFitHeight->click();

  // 2400 pixels into 400 pixels of room: 1/6, step -78 (the width would give 1/4, step -60).
  Form->FImgView->resize(QSize(600, 400) + Form->FImgView->size() - Form->FImgView->FitArea());
  // log10(1/6) is -0.778, which rounds to step -78. That step's scale, 10^-0.78 = 0.16596,
  // replaces the exact 0.16667, and the label rounds 16.6 to 17.
  EXPECT_EQ(Form->TrackBar1->value(), -78);
  EXPECT_NEAR(Form->FImgView->Scale(), 0.16596f, 0.00001f);
  EXPECT_EQ(Text(Form->lblZoom), "17%");
}

TEST_F(ViewerTest, ZoomTrackBarAndOriginalSize)
{
  WriteDisc({{"Wide", {{"wide.jpg", "Wide", 3000, 100}}}});
  CreateForm();
  struct Case { int Position; float Scale; const char* Text; };
  // Position p stands for the scale 10^(p/100). So 30 gives 10^0.3 = 1.9953, which the label
  // rounds to 200%.
  for (const Case c : {Case{0, 1.0f, "100%"}, Case{100, 10.0f, "1000%"}, Case{-100, 0.1f, "10%"}, Case{30, 1.9953f, "200%"}}) {
    Form->TrackBar1->setValue(c.Position);
    EXPECT_NEAR(Form->FImgView->Scale(), c.Scale, 0.0001f) << c.Position;
    EXPECT_EQ(Text(Form->lblZoom), c.Text) << c.Position;
  }
  Form->sbOriginal->click();
  EXPECT_EQ(Form->TrackBar1->value(), 0);
  EXPECT_FLOAT_EQ(Form->FImgView->Scale(), 1.0f);
}

TEST_F(ViewerTest, MenuFitDoesNotPressTheButtonSoAResizeRestoresThePressedMode)
{
  WriteDisc({{"Wide", {{"wide.jpg", "Wide", 3000, 100}}}});
  CreateForm();
  Form->sbOriginal->click();
  // Changes the scale once and leaves the mode alone. A scale below 1 proves that the command
  // worked before the resize undoes it.
  Form->ImageFitWidth->trigger();
  EXPECT_LT(Form->FImgView->Scale(), 1.0f);
  EXPECT_TRUE(Form->sbOriginal->isChecked());
  // A resize fits again by the pressed button, here the original size, and not by the last menu
  // command.
  Form->FImgView->resize(500, 400);
  EXPECT_FLOAT_EQ(Form->FImgView->Scale(), 1.0f);
}

TEST_F(ViewerTest, SwitchingAlbumsListsTheNewAlbumAndShowsItsFirstPhoto)
{
  WriteDisc(TwoAlbums);
  CreateForm();
  Form->cbxAlbums->setCurrentIndex(1);
  EXPECT_EQ(Form->CurrentAlbum(), 1);
  ASSERT_EQ(Form->ThumbCount(), 1u);
  // Row 0 of the list must stand for the first photo of this album, not the first of the disc.
  EXPECT_EQ(Form->SelectedPhoto(), Form->Disc().FirstPhoto(1));
  EXPECT_EQ(Form->ThumbCount(), 1);
  EXPECT_EQ(Text(Form->lblCaption), "Snow");
  EXPECT_EQ(Form->FImgView->Bitmap().Width(), 200);
  // Snow has no note, so an empty memo shows that the note of Beach was cleared.
  EXPECT_EQ(Form->FCommentary->toPlainText(), "");
}

TEST_F(ViewerTest, AlbumWithoutPhotosShowsNothing)
{
  // The full album comes first, so that there is a caption, a note and a picture for the empty one
  // to clear.
  WriteDisc({{"Full", {{"a.jpg", "A", 160, 120, {"note"}}}}, {"Empty", {}}});
  CreateForm();
  Form->cbxAlbums->setCurrentIndex(1);
  EXPECT_EQ(Form->ThumbCount(), 0);
  EXPECT_EQ(Text(Form->lblCaption), "");
  EXPECT_EQ(Form->FCommentary->toPlainText(), "");
  EXPECT_TRUE(Form->FImgView->Bitmap().Empty());
  EXPECT_FALSE(Form->FileSave->isEnabled());
  // The slide show button depends on an album being chosen, while saving needs a photo.
  EXPECT_TRUE(Form->btnSlideShow->isEnabled());
}

TEST_F(ViewerTest, DamagedAlbumListIsReportedOnceAndOpensNoAlbum)
{
  const std::string full = ListBytes(TwoAlbums);
  WriteDisc(TwoAlbums);
  // Cutting the last 10 bytes damages only the end of the list: Winter cannot be read in full, but
  // Summer before it can.
  WriteFile("Albums.dat", full.substr(0, full.size() - 10));
  AnswerBox();
  CreateForm();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Albums.dat"), std::string::npos) << Boxes[0];
  ASSERT_EQ(Form->cbxAlbums->count(), 1);
  EXPECT_EQ(Form->cbxAlbums->itemText(0), "Summer");
  // Qt selects the first item added to an empty combo box, so having none selected takes a
  // deliberate step in the form.
  EXPECT_EQ(Form->cbxAlbums->currentIndex(), -1);
  EXPECT_EQ(Form->CurrentAlbum(), -1);
  EXPECT_FALSE(Form->btnSlideShow->isEnabled());
  EXPECT_EQ(Form->ThumbCount(), 0);

  // The album that was read can still be opened.
  Form->cbxAlbums->setCurrentIndex(0);
  EXPECT_EQ(Form->ThumbCount(), 2);
  EXPECT_TRUE(Form->btnSlideShow->isEnabled());
  // Opening an album afterwards must not report the damaged list again.
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(ViewerTest, MissingAlbumListIsReported)
{
  // WriteDisc is not called here, so there is no album list to read.
  AnswerBox();
  CreateForm();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find(Root() + "Albums.dat"), std::string::npos) << Boxes[0];
  EXPECT_EQ(Form->cbxAlbums->count(), 0);
  EXPECT_FALSE(Form->btnSlideShow->isEnabled());
}

TEST_F(ViewerTest, BadThumbnailsLeaveEmptyEntriesAndTheRestOfTheAlbum)
{
  WriteDisc({{"Album", {{"a.jpg", "A"}, {"b.jpg", "B"}, {"c.jpg", "C"}, {"d.jpg", "D"}}}});
  // Four kinds of thumbnail: A is whole, B is missing, C is no JPEG and D is cut short. Part of a
  // cut JPEG may still decode, so nothing is expected of D's entry beyond its being listed and
  // painted.
  fs::remove(Root() + "Thumbs/b.jpg");
  WriteFile("Thumbs/c.jpg", "not a jpeg at all");
  const std::string thumb = [this] {
    std::string bytes;
    ReadWholeFile(Root() + "Thumbs/d.jpg", bytes);
    return bytes;
  }();
  WriteFile("Thumbs/d.jpg", thumb.substr(0, thumb.size() / 3));  // cut off

  CreateForm();
  ASSERT_EQ(Form->ThumbCount(), 4u);
  EXPECT_FALSE(Form->Thumb(0).Empty());
  EXPECT_TRUE(Form->Thumb(1).Empty());
  EXPECT_TRUE(Form->Thumb(2).Empty());
  EXPECT_EQ(Form->ThumbCount(), 4);
  (void)Form->FThumbList->grab();  // paints every kind of entry
  // Their photos still show.
  Form->SetCurrentRow(2);
  EXPECT_EQ(Text(Form->lblCaption), "C");
  EXPECT_FALSE(Form->FImgView->Bitmap().Empty());
}

TEST_F(ViewerTest, BadImageIsReportedAndLeavesAnEmptyViewUnderItsCaption)
{
  WriteDisc({{"Album",
              {{"good.jpg", "Good"},
               {"missing.jpg", "Missing", 160, 120, {"still shown"}},
               {"garbage.jpg", "Garbage"},
               {"..", "Dots"},
               {"../../outside.jpg", "Outside"}}}});
  fs::remove(Root() + "Images/missing.jpg");
  WriteFile("Images/garbage.jpg", std::string(5000, '\xFF'));
  // A stored name that climbs out of Images reaches no file beside the disc's folders.
  SaveJpeg(Plain(90, 60, 0xFF00FF00), Root() + "outside.jpg", 80);

  CreateForm();
  struct Case { int Row; std::string Caption, Named; };
  // Named is the text the message must hold. For ".." no file name is left, so the stored name is
  // quoted; for "../../outside.jpg" the folders are dropped and the file is looked for in Images.
  for (const Case& c : {Case{1, "Missing", Root() + "Images/missing.jpg"}, Case{2, "Garbage", Root() + "Images/garbage.jpg"},
                        Case{3, "Dots", "\"..\""}, Case{4, "Outside", Root() + "Images/outside.jpg"}}) {
    // Going back to the good photo fills the view, so finding it empty later is the work of the
    // bad row.
    Form->SetCurrentRow(0);
    ASSERT_FALSE(Form->FImgView->Bitmap().Empty());
    // Emptied for each case, so that one box means one report for this photo.
    Boxes.clear();
    AnswerBox();
    Form->SetCurrentRow(c.Row);
    ASSERT_EQ(Boxes.size(), 1u) << c.Caption;
    EXPECT_NE(Boxes[0].find(c.Named), std::string::npos) << Boxes[0];
    EXPECT_EQ(Text(Form->lblCaption), c.Caption);
    EXPECT_TRUE(Form->FImgView->Bitmap().Empty()) << c.Caption;
  }
  // The last case, Outside, has no note; the row with a note is checked next.
  EXPECT_EQ(Form->FCommentary->toPlainText(), "");
  Form->SetCurrentRow(0);
  AnswerBox();
  Form->SetCurrentRow(1);
  EXPECT_EQ(Form->FCommentary->toPlainText(), "still shown");
}

// Texts on a disc that look like markup: each is shown as the characters it holds.
const std::vector<std::string> MarkupTexts = {
    "<b>bold</b>", "<a href=\"https://example.com\">link</a>", "<img src=\"/etc/hosts\">", "<script>alert(1)</script>",
    "<i>" + std::string(100000, 'x') + "</i>"};

TEST_F(ViewerTest, MarkupInCaptionsAndNamesIsShownAsTyped)
{
  TDiscAlbum album{"<b>Album</b>", {}};
  // The captions share one image file, since only their texts matter here.
  for (const std::string& text : MarkupTexts) album.Photos.push_back({"p.jpg", text});
  album.Photos.push_back({"<b>gone<b>.jpg", "Gone"});
  WriteDisc({album});
  // The missing image forces a message with the name in it. The name repeats the opening tag
  // because a closing one holds a slash, which would split the path.
  fs::remove(Root() + "Images/<b>gone<b>.jpg");
  CreateForm();
  EXPECT_EQ(Form->cbxAlbums->itemText(0), "<b>Album</b>");
  // By default a QLabel guesses whether its text is markup; the plain format turns that off.
  EXPECT_EQ(Form->lblCaption->textFormat(), Qt::PlainText);
  for (int row = 0; row < int(MarkupTexts.size()); ++row) {
    Form->SetCurrentRow(row);
    const std::string& caption = MarkupTexts[std::size_t(row)];
    // A caption longer than the box can show is cut, so it shows at once.
    EXPECT_EQ(Text(Form->lblCaption), caption.size() < 500 ? caption : caption.substr(0, 500) + "\u2026") << row;
  }
  AnswerBox();
  Form->SetCurrentRow(int(MarkupTexts.size()));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("<b>gone<b>.jpg"), std::string::npos) << Boxes[0];
}

TEST_F(ViewerTest, DraggingTheViewScrollsThePictureWithTheMouse)
{
  WriteDisc({{"Big", {{"big.jpg", "Big", 1600, 1200}}}});
  CreateForm();
  // At full size the picture is larger than the view, which gives both bars a range to scroll in.
  Form->sbOriginal->click();
  QWidget* port = Form->FImgView->viewport();
  QScrollBar* horizontal = Form->FImgView->horizontalScrollBar();
  QScrollBar* vertical = Form->FImgView->verticalScrollBar();
  // Starting away from 0 leaves room to drag both ways.
  horizontal->setValue(100);
  vertical->setValue(100);

  QTest::mousePress(port, Qt::LeftButton, {}, QPoint(200, 200));
  QTest::mouseMove(port, QPoint(160, 170));
  // The pointer went 40 left and 30 up, so the bars grow by as much: 100 + 40 and 100 + 30.
  EXPECT_EQ(horizontal->value(), 140);
  EXPECT_EQ(vertical->value(), 130);
  QTest::mouseMove(port, QPoint(260, 270));
  // Now the pointer is 60 right of and 70 below the press: 100 - 60 = 40 and 100 - 70 = 30.
  EXPECT_EQ(horizontal->value(), 40);
  EXPECT_EQ(vertical->value(), 30);
  QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(260, 270));
  EXPECT_EQ(port->cursor().shape(), Qt::ArrowCursor);

  // After the button is up, and with another button, moving does not scroll.
  QTest::mouseMove(port, QPoint(10, 10));
  QTest::mousePress(port, Qt::RightButton, {}, QPoint(100, 100));
  QTest::mouseMove(port, QPoint(50, 50));
  QTest::mouseRelease(port, Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_EQ(horizontal->value(), 40);
  EXPECT_EQ(vertical->value(), 30);
}

TEST_F(ViewerTest, CenterImageBoxPlacesASmallPicture)
{
  WriteDisc({{"Small", {{"small.jpg", "Small", 100, 80}}}});
  CreateForm();
  EXPECT_TRUE(Form->cxCenter->isChecked());
  EXPECT_GT(Form->FImgView->ImageRect().left(), 0);
  Form->cxCenter->click();
  // Without centring, the picture's corner sits at the origin of the view.
  EXPECT_EQ(Form->FImgView->ImageRect().topLeft(), QPointF(0, 0));
  Form->cxCenter->click();
  EXPECT_GT(Form->FImgView->ImageRect().top(), 0);
}

TEST_F(ViewerTest, KeysAsPeopleExpectThem)
{
  WriteDisc({{"Wide", {{"wide.jpg", "Wide", 3000, 100}}}});
  CreateForm();
  Form->activateWindow();
  // Shortcuts work only in the active window, so no key may be sent before this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  // Every key is shown beside its entry in a menu.
  for (QAction* action : {Form->FileSave, Form->FileExit, Form->ImageZoomIn, Form->ImageZoomOut, Form->ViewFullScreen}) {
    EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
    const QList<QObject*> shownIn = action->associatedObjects();
    // An action may belong to other widgets too; one menu among them is enough.
    EXPECT_TRUE(std::any_of(shownIn.begin(), shownIn.end(), [](QObject* at) { return qobject_cast<QMenu*>(at); }))
        << action->text().toStdString();
  }

  const int position = Form->TrackBar1->value();
  QTest::keySequence(Form.get(), QKeySequence(QKeySequence::ZoomIn));
  // A zoom key moves the bar 10 steps, a factor of 10^0.1 or about 1.26.
  EXPECT_EQ(Form->TrackBar1->value(), position + 10);
  QTest::keySequence(Form.get(), QKeySequence(QKeySequence::ZoomOut));
  QTest::keySequence(Form.get(), QKeySequence(QKeySequence::ZoomOut));
  // One step in and two out: +10 - 20 = -10 from the start.
  EXPECT_EQ(Form->TrackBar1->value(), position - 10);

  QTest::keyClick(Form.get(), Qt::Key_F11);
  EXPECT_TRUE(Form->isFullScreen());
  EXPECT_TRUE(Form->ViewFullScreen->isChecked());
  QTest::keyClick(Form.get(), Qt::Key_F11);
  EXPECT_FALSE(Form->isFullScreen());

  // Ctrl+X is Cut, not Exit; Ctrl+Q quits.
  QTest::keyClick(Form.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(Form->isVisible());
  QTest::keyClick(Form.get(), Qt::Key_Q, Qt::ControlModifier);
  // Quitting closes the window, so this check has to come last.
  EXPECT_FALSE(Form->isVisible());
}

// Opens the window on a disc with one photo. Saved copies are compared with the disc's file byte
// for byte, so saving must copy the file and not encode the picture again.
class SaveImageTest : public ViewerTest {
protected:
  SaveImageTest()
  {
    WriteDisc({{"Album", {{"photo.jpg", "Photo"}}}});
    CreateForm();
  }
  std::string Image() const { return Bytes(Root() + "Images/photo.jpg"); }
  static std::string Bytes(const std::string& path)
  {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
  }
  TTempFolder Target;
};

TEST_F(SaveImageTest, NameWithAnotherExtensionIsSavedAsJpg)
{
  // The extension is replaced and not added to, since the bytes saved are those of a JPEG.
  Form->SaveImageAs(QString::fromStdString(Target.File("copy.png")));
  EXPECT_EQ(Bytes(Target.File("copy.jpg")), Image());
  EXPECT_FALSE(fs::exists(Target.File("copy.png")));
}

TEST_F(SaveImageTest, DialogNameWithoutExtensionGetsJpg)
{
  AnswerNext([this](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    // A failed ASSERT leaves only this callback, not the test around it.
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(Target.File("holiday")));
    // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(files)->accept();
  });
  Form->FileSave->trigger();
  EXPECT_EQ(Bytes(Target.File("holiday.jpg")), Image());
}

TEST_F(SaveImageTest, ChangedExtensionNeverReplacesAFileUnasked)
{
  Target.Write("copy.jpg", "the user's own file");
  // The name asked for, copy.png, is free; the question is about copy.jpg, the name after the
  // change.
  AnswerBox(QMessageBox::No);
  Form->SaveImageAs(QString::fromStdString(Target.File("copy.png")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find(Target.File("copy.jpg")), std::string::npos) << Boxes[0];
  EXPECT_EQ(Bytes(Target.File("copy.jpg")), "the user's own file");

  AnswerBox(QMessageBox::Yes);
  Form->SaveImageAs(QString::fromStdString(Target.File("copy.png")));
  EXPECT_EQ(Bytes(Target.File("copy.jpg")), Image());
}

TEST_F(SaveImageTest, FailedCopySaysSo)
{
  // The folder "gone" is not created, so the target cannot be written and the message names it.
  const std::string nowhere = Target.File("gone/copy.jpg");
  AnswerBox();
  Form->SaveImageAs(QString::fromStdString(nowhere));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find(nowhere), std::string::npos) << Boxes[0];

  // Now the source is missing and the target is fine, so the message must name the disc's file.
  // Boxes is not cleared, which makes this the second entry.
  fs::remove(Root() + "Images/photo.jpg");
  AnswerBox();
  Form->SaveImageAs(QString::fromStdString(Target.File("copy.jpg")));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_NE(Boxes[1].find(Root() + "Images/photo.jpg"), std::string::npos) << Boxes[1];
  EXPECT_FALSE(fs::exists(Target.File("copy.jpg")));
}

TEST_F(ViewerTest, SlideShowButtonOpensTheShowOfTheChosenAlbum)
{
  WriteDisc(TwoAlbums);
  CreateForm();
  // Winter is not the album open at the start, so the title proves that the choice is followed.
  Form->cbxAlbums->setCurrentIndex(1);
  std::string title;
  AnswerNext([&title](QWidget* dialog) {
    auto* show = qobject_cast<TSlideShowForm*>(dialog);
    ASSERT_NE(show, nullptr);
    title = show->windowTitle().toStdString();
    // Closing the show lets the click below return; only then is the title compared.
    show->btnClose->click();
  });
  Form->btnSlideShow->click();
  EXPECT_EQ(title, "Winter Slide Show");
}

} // namespace
} // namespace pv::viewer
