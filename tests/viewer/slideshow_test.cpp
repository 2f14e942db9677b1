// The slide show window, driven through its timer handler instead of real seconds.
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

class SlideShowTest : public DiscTest {
protected:
  void Open(const TDiscAlbum& wanted)
  {
    WriteDisc({wanted});
    ASSERT_EQ(Disc.Open(Root() + "Albums.dat"), "");
    Show = std::make_unique<TSlideShowForm>(nullptr, Disc, 0, Root());
    Show->resize(800, 600);
    Show->show();
  }

  std::string Caption() const { return Show->lblCaption->text().toStdString(); }
  std::string Count() const { return Show->lblImageCount->text().toStdString(); }

  TAlbumIndex Disc;
  std::unique_ptr<TSlideShowForm> Show;
};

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
  EXPECT_EQ(Show->FTimer->interval(), 5000);
  EXPECT_EQ(Show->btnStartShow->text(), "Stop Slide Show");
  EXPECT_TRUE(Show->lblImageCount->isVisible());

  struct Step { std::string Caption, Count; int Width; };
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
  Show->udInterval->stepUp();
  Show->udInterval->stepUp();
  Show->btnStartShow->click();
  EXPECT_EQ(Show->FTimer->interval(), 15000);

  // Changed while running, it counts from the next start.
  Show->udInterval->stepBy(-10);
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
  Open({"Album", {{"good.jpg", "Good"}, {"bad.jpg", "Bad"}, {"..", "Dots"}}});
  WriteFile("Images/bad.jpg", "no picture here");
  Show->btnStartShow->click();
  EXPECT_FALSE(Show->lblError->isVisible());
  Show->FTimerTimer();
  EXPECT_EQ(Caption(), "Bad");
  EXPECT_EQ(Count(), "Image 2 of 3");
  EXPECT_TRUE(Show->FImgView->Bitmap().Empty());
  EXPECT_TRUE(Show->lblError->isVisible());
  EXPECT_NE(Show->lblError->text().toStdString().find(Root() + "Images/bad.jpg"), std::string::npos);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(Show->FTimer->isActive());
  Show->FTimerTimer();
  EXPECT_TRUE(Show->lblError->isVisible());
  Show->FTimerTimer();
  EXPECT_FALSE(Show->lblError->isVisible());
  EXPECT_EQ(Caption(), "Good");
}

TEST_F(SlideShowTest, LargePhotosAreFittedToTheView)
{
  Open({"Album", {{"wide.jpg", "Wide", 3000, 100}, {"tall.jpg", "Tall", 100, 2000}, {"small.jpg", "Small", 50, 40}}});
  // Large slides are decoded at a DCT scale near the view's size; what counts is the size shown.
  const auto shown = [this] { return Show->FImgView->Scale() * float(Show->FImgView->Bitmap().Width()); };
  Show->btnStartShow->click();
  // Fitted into the room inside the view, so a fitted slide never scrolls.
  EXPECT_NEAR(shown(), float(Show->FImgView->FitArea().width()), 0.5f);
  EXPECT_LT(Show->FImgView->Bitmap().Width(), 3000);
  EXPECT_EQ(Show->FImgView->horizontalScrollBar()->maximum(), 0);
  Show->FTimerTimer();
  EXPECT_NEAR(Show->FImgView->Scale() * float(Show->FImgView->Bitmap().Height()), float(Show->FImgView->FitArea().height()),
              0.5f);
  EXPECT_LT(Show->FImgView->Bitmap().Height(), 2000);
  EXPECT_EQ(Show->FImgView->verticalScrollBar()->maximum(), 0);
  Show->FTimerTimer();
  EXPECT_FLOAT_EQ(Show->FImgView->Scale(), 1.0f);
}

TEST_F(SlideShowTest, MarkupInCaptionsAndNamesIsShownAsTyped)
{
  const std::string longCaption = "<b>" + std::string(100000, 'x') + "</b>";
  Open({"<i>Album</i>", {{"p.jpg", "<img src=\"/etc/hosts\">"}, {"q.jpg", longCaption}, {"<b>bad<b>.jpg", "Bad"}}});
  WriteFile("Images/<b>bad<b>.jpg", "no picture here");
  EXPECT_EQ(Show->windowTitle(), "<i>Album</i> Slide Show");
  Show->btnStartShow->click();
  EXPECT_EQ(Caption(), "<img src=\"/etc/hosts\">");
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
  EXPECT_FALSE(Show->isVisible());
}

} // namespace
} // namespace pv::viewer
