// The slide show window, driven through its timer handler instead of real seconds.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "viewer/slideshowform.h"
#include "viewer_fixture.h"
#include "widgets/imageview.h"

namespace pv::viewer {
namespace {

// Drives the slide show window over a small disc written to a temporary folder. Open saves the
// pictures and Albums.dat, reads the list into Disc and builds the form on it, so a test calls it
// before touching Show. The tests then work the form's widgets and read back labels, picture and
// timer state. Most ticks are made by calling FTimerTimer directly; one test lets the real timer
// fire. Show is declared after Disc, so the form is destroyed before the index it was built from.
class SlideShowTest : public DiscTest {
protected:
  void Open(const TDiscAlbum& wanted) { Open({wanted}, 0); }
  // The show of album among albums.
  void Open(const std::vector<TDiscAlbum>& albums, int album)
  {
    WriteDisc(albums);
    // Opening gives an error text, and an empty one means success. WriteDisc has to run first,
    // since it makes the Albums.dat read here.
    ASSERT_EQ(Disc.Open(Root() + "Albums.dat"), "");
    Show = std::make_unique<TSlideShowForm>(nullptr, Disc, album, Root());
    Show->resize(800, 600);
    Show->show();
  }

  std::string Caption() const { return Show->lblCaption->text().toStdString(); }
  std::string Count() const { return Show->lblImageCount->text().toStdString(); }

  TAlbumIndex Disc;
  std::unique_ptr<TSlideShowForm> Show;
};

// Each photo has its own width, so the bitmap shown tells which file was loaded. The title has
// blanks and a tab around it for the trimming test, and only the first photo has notes.
const TDiscAlbum ThreePhotos = {"  Harbour days \t",
                                {{"one.jpg", "One", 300, 200, {"first line", "second line"}},
                                 {"two.jpg", "Two", 200, 300},
                                 {"three.jpg", "Three", 250, 250}}};

TEST_F(SlideShowTest, CaptionIsTheTrimmedAlbumTitle)
{
  Open(ThreePhotos);
  EXPECT_EQ(Show->windowTitle(), "Harbour days Slide Show");
  EXPECT_FALSE(Show->lblImageCount->isVisible());
  EXPECT_EQ(Caption(), "");
  EXPECT_FALSE(Show->FTimer->isActive());
}

TEST_F(SlideShowTest, ShowsThePhotosInOrderAndLoops)
{
  Open(ThreePhotos);
  Show->btnStartShow->click();
  EXPECT_TRUE(Show->Running());
  EXPECT_TRUE(Show->FTimer->isActive());
  // The interval box starts at 5 seconds, and the timer counts in milliseconds.
  EXPECT_EQ(Show->FTimer->interval(), 5000);
  EXPECT_EQ(Show->btnStartShow->text(), "Stop Slide Show");
  EXPECT_TRUE(Show->lblImageCount->isVisible());

  struct Step { std::string Caption, Count; int Width; };
  // Starting shows the first photo at once, so "One" is checked before any tick. The third tick
  // wraps round, which is why the fourth step repeats the first.
  const Step steps[] = {{"One", "Image 1 of 3", 300}, {"Two", "Image 2 of 3", 200},
                        {"Three", "Image 3 of 3", 250}, {"One", "Image 1 of 3", 300}};
  for (const Step& step : steps) {
    EXPECT_EQ(Caption(), step.Caption);
    EXPECT_EQ(Count(), step.Count);
    EXPECT_EQ(Show->FImgView->Bitmap().Width(), step.Width);
    Show->FTimerTimer();  // the next tick
  }
}

TEST_F(SlideShowTest, NotesKeepTheirLineBreaks)
{
  Open(ThreePhotos);
  Show->btnStartShow->click();
  EXPECT_EQ(Show->edCommentary->toPlainText(), "first line\nsecond line");
}

TEST_F(SlideShowTest, IntervalMovesInStepsOfFiveWithinItsRange)
{
  Open(ThreePhotos);
  EXPECT_EQ(Show->udInterval->value(), 5);
  // Two steps of five take the box from 5 to 15, hence 15000 ms at the start.
  Show->udInterval->stepUp();
  Show->udInterval->stepUp();
  Show->btnStartShow->click();
  EXPECT_EQ(Show->FTimer->interval(), 15000);

  // Changed while running, it counts from the next start.
  Show->udInterval->stepBy(-10);
  // Ten steps down from 15 would give -35, so the value stops at the minimum, 5. A hundred steps
  // up would give 505 and stops at 100.
  EXPECT_EQ(Show->udInterval->value(), 5);
  EXPECT_EQ(Show->FTimer->interval(), 15000);
  Show->udInterval->stepBy(100);
  EXPECT_EQ(Show->udInterval->value(), 100);
}

TEST_F(SlideShowTest, StopClearsAndAStartBeginsWithTheFirstPhoto)
{
  Open(ThreePhotos);
  Show->btnStartShow->click();
  Show->FTimerTimer();
  // The show must have left the first photo, or the restart below would prove nothing by showing
  // "One".
  ASSERT_EQ(Caption(), "Two");

  Show->btnStartShow->click();
  EXPECT_FALSE(Show->Running());
  EXPECT_FALSE(Show->FTimer->isActive());
  EXPECT_EQ(Show->btnStartShow->text(), "Start Slide Show");
  EXPECT_FALSE(Show->lblImageCount->isVisible());
  EXPECT_EQ(Caption(), "");
  EXPECT_EQ(Show->edCommentary->toPlainText(), "");
  EXPECT_TRUE(Show->FImgView->Bitmap().Empty());

  Show->btnStartShow->click();
  EXPECT_EQ(Caption(), "One");
  EXPECT_EQ(Count(), "Image 1 of 3");
}

TEST_F(SlideShowTest, TimerTicksAdvanceTheShow)
{
  Open(ThreePhotos);
  Show->btnStartShow->click();
  Show->FTimer->setInterval(1);  // no real seconds in a test
  // The wait runs the event loop, so the timer itself makes the ticks. Should "Two" pass between
  // two looks, the show loops and brings it round again.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Caption() == "Two"; }, 5000));
}

TEST_F(SlideShowTest, AlbumWithoutPhotosDoesNotStart)
{
  Open({"Empty", {}});
  Show->btnStartShow->click();
  EXPECT_FALSE(Show->Running());
  EXPECT_FALSE(Show->FTimer->isActive());
  EXPECT_EQ(Show->btnStartShow->text(), "Start Slide Show");
  EXPECT_FALSE(Show->lblImageCount->isVisible());
}

TEST_F(SlideShowTest, UnreadablePhotoIsNotedAndTheShowGoesOn)
{
  // ".." exists as a folder, so WriteDisc saves no picture for it and it stands only in
  // Albums.dat.
  Open({"Album", {{"good.jpg", "Good"}, {"bad.jpg", "Bad"}, {"..", "Dots"}}});
  // Open has already saved a real JPEG under this name; the text replaces it before its slide
  // comes up.
  WriteFile("Images/bad.jpg", "no picture here");
  Show->btnStartShow->click();
  EXPECT_FALSE(Show->lblError->isVisible());
  Show->FTimerTimer();
  EXPECT_EQ(Caption(), "Bad");
  EXPECT_EQ(Count(), "Image 2 of 3");
  EXPECT_TRUE(Show->FImgView->Bitmap().Empty());
  EXPECT_TRUE(Show->lblError->isVisible());
  EXPECT_NE(Show->lblError->text().toStdString().find(Root() + "Images/bad.jpg"), std::string::npos);
  // The error goes to a label because a modal box would hold up an unattended show.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(Show->FTimer->isActive());
  Show->FTimerTimer();
  EXPECT_TRUE(Show->lblError->isVisible());
  // The third tick wraps to the good photo, and a slide that loads clears the error left by the
  // one before.
  Show->FTimerTimer();
  EXPECT_FALSE(Show->lblError->isVisible());
  EXPECT_EQ(Caption(), "Good");
}

// Wide, tall and small photos, in the window and full screen: each shows whole, as large as the
// view allows but never enlarged.
TEST_F(SlideShowTest, EverySlideShowsTheWholePicture)
{
  Open({"Album", {{"wide.jpg", "Wide", 3000, 100}, {"tall.jpg", "Tall", 100, 2000}, {"photo.jpg", "Photo", 1600, 1200},
                  {"small.jpg", "Small", 50, 40}}});
  Show->btnStartShow->click();
  // Four ticks per pass bring the show back to slide 0, so both passes meet the slides in the same
  // order.
  for (const bool fullScreen : {true, false}) {
    Show->SetFullScreen(fullScreen);
    // The fit follows the view's new size once it has settled.
    QTest::qWait(3 * FitSettleMs);
    for (int slide = 0; slide < 4; ++slide) {
      SCOPED_TRACE(testing::Message() << "slide " << slide << (fullScreen ? " full screen" : " in the window"));
      // Large slides are decoded at a DCT scale near the screen's size; what counts is the size shown.
      const QSize room = Show->FImgView->contentsRect().size();
      const QSizeF shown = Show->FImgView->ImageRect().size();
      EXPECT_LE(shown.width(), room.width() + 0.5);
      EXPECT_LE(shown.height(), room.height() + 0.5);
      // A fitted picture reaches the view's edge on at least one side, within a pixel for
      // rounding. The small one, 50 by 40, stays at scale 1.
      if (slide < 3) EXPECT_TRUE(shown.width() > room.width() - 1 || shown.height() > room.height() - 1);
      else EXPECT_FLOAT_EQ(Show->FImgView->Scale(), 1.0f);
      EXPECT_FALSE(Show->FImgView->horizontalScrollBar()->isVisible());
      EXPECT_FALSE(Show->FImgView->verticalScrollBar()->isVisible());
      Show->FTimerTimer();
    }
  }
}

TEST_F(SlideShowTest, RunsFullScreenWhereF11TogglesAndEscapeLeaves)
{
  Open(ThreePhotos);
  Show->activateWindow();
  // Qt fires shortcuts only in the active window, so no key is sent before this holds.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Show.get()));
  EXPECT_FALSE(Show->isFullScreen());
  Show->btnStartShow->click();
  EXPECT_TRUE(Show->isFullScreen());
  EXPECT_FALSE(Show->edCommentary->isVisible());
  EXPECT_FALSE(Show->btnStartShow->isVisible());
  EXPECT_TRUE(Show->lblCaption->isVisible());

  QTest::keyClick(Show.get(), Qt::Key_Escape);
  EXPECT_FALSE(Show->isFullScreen());
  EXPECT_TRUE(Show->isVisible());
  // The first Escape only leaves full screen; the show keeps running in the window.
  EXPECT_TRUE(Show->Running());
  EXPECT_TRUE(Show->btnStartShow->isVisible());
  QTest::keyClick(Show.get(), Qt::Key_F11);
  EXPECT_TRUE(Show->isFullScreen());
  QTest::keyClick(Show.get(), Qt::Key_F11);
  EXPECT_FALSE(Show->isFullScreen());
  // In the window, Escape closes the show.
  QTest::keyClick(Show.get(), Qt::Key_Escape);
  EXPECT_FALSE(Show->isVisible());
  EXPECT_FALSE(Show->FTimer->isActive());
}

const std::vector<TDiscAlbum> ThreeAlbums = {
    {"First", {{"a.jpg", "A"}, {"b.jpg", "B"}}}, {"Empty", {}}, {"Third", {{"c.jpg", "C"}, {"d.jpg", "D"}, {"e.jpg", "E"}}}};

TEST_F(SlideShowTest, AllAlbumsRunInDiscOrderOrShuffled)
{
  // The form opens on "Third", yet with all albums ticked the show begins at "A", not at the open
  // album.
  Open(ThreeAlbums, 2);
  struct Case {
    bool AllAlbums, Shuffle;
    std::vector<std::string> Captions;  // sorted when shuffled
  };
  const Case cases[] = {
      {false, false, {"C", "D", "E"}},
      {true, false, {"A", "B", "C", "D", "E"}},
      {false, true, {"C", "D", "E"}},
      {true, true, {"A", "B", "C", "D", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "all albums " << c.AllAlbums << ", shuffled " << c.Shuffle);
    Show->cxAllAlbums->setChecked(c.AllAlbums);
    Show->cxShuffle->setChecked(c.Shuffle);
    Show->btnStartShow->click();
    // The loops below tick once per expected caption, so a wrong count would spoil every later
    // check.
    ASSERT_EQ(Show->ShowCount(), int(c.Captions.size()));
    // Each photo once in a round, then the same round again.
    std::vector<std::string> round, again;
    // The tick sits in the loop's increment, so n captions take n ticks and the show ends on image
    // 1 again.
    for (std::size_t i = 0; i < c.Captions.size(); ++i, Show->FTimerTimer()) round.push_back(Caption());
    EXPECT_EQ(Count(), "Image 1 of " + std::to_string(c.Captions.size()));
    for (std::size_t i = 0; i < c.Captions.size(); ++i, Show->FTimerTimer()) again.push_back(Caption());
    // A shuffled order is drawn once per start and kept while looping. Compare before the sort
    // below, which loses the order shown.
    EXPECT_EQ(again, round);
    if (c.Shuffle) std::sort(round.begin(), round.end());
    EXPECT_EQ(round, c.Captions);
    // Stops the show, so that the next case's click starts it with the new boxes.
    Show->btnStartShow->click();
  }
}

TEST_F(SlideShowTest, AllAlbumsFindPhotosBeyondAnEmptyAlbum)
{
  Open(ThreeAlbums, 1);
  Show->btnStartShow->click();
  EXPECT_FALSE(Show->Running());
  Show->cxAllAlbums->setChecked(true);
  Show->btnStartShow->click();
  EXPECT_TRUE(Show->Running());
  EXPECT_EQ(Caption(), "A");
}

TEST_F(SlideShowTest, MarkupInCaptionsAndNamesIsShownAsTyped)
{
  const std::string longCaption = "<b>" + std::string(100000, 'x') + "</b>";
  // The last name uses "<b>" twice because a closing tag holds a slash, and WriteDisc skips names
  // with one.
  Open({"<i>Album</i>", {{"p.jpg", "<img src=\"/etc/hosts\">"}, {"q.jpg", longCaption}, {"<b>bad<b>.jpg", "Bad"}}});
  WriteFile("Images/<b>bad<b>.jpg", "no picture here");
  EXPECT_EQ(Show->windowTitle(), "<i>Album</i> Slide Show");
  Show->btnStartShow->click();
  EXPECT_EQ(Caption(), "<img src=\"/etc/hosts\">");
  // A label returns its text unchanged even when it draws it as rich text, so the format needs its
  // own check.
  EXPECT_EQ(Show->lblCaption->textFormat(), Qt::PlainText);
  Show->FTimerTimer();
  EXPECT_EQ(Caption(), longCaption);
  // A long caption is cut off on screen; it never widens the window.
  EXPECT_LT(Show->minimumSizeHint().width(), 1000);
  Show->FTimerTimer();
  EXPECT_EQ(Show->lblError->textFormat(), Qt::PlainText);
  EXPECT_NE(Show->lblError->text().toStdString().find("<b>bad<b>.jpg"), std::string::npos);
}

TEST_F(SlideShowTest, CloseStopsTheTimer)
{
  Open(ThreePhotos);
  Show->btnStartShow->click();
  Show->btnClose->click();
  EXPECT_FALSE(Show->FTimer->isActive());
  // Closing may only hide the form: Show still owns it, and these checks read it afterwards.
  EXPECT_FALSE(Show->isVisible());
}

} // namespace
} // namespace pv::viewer
