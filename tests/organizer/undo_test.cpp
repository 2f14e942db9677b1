// The editor's history: undo and redo of image edits, saving in between, discarding.
#include <functional>

#include <QAction>
#include <QMenuBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>

#include "imaging/photofile.h"
#include "organizer/tonedialog.h"
#include "widgets/imageview.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

// Every pixel its own, so that any lost or moved pixel shows.
TBitmap32 Picture(int width, int height)
{
  TBitmap32 bitmap(width, height);
  // Red alone gives x and green alone gives y as long as a side is at most 64 pixels, since 63 * 4
  // is 252. Larger pictures would repeat values.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, ARGB(255, x * 4, y * 4, (x * 7 + y * 3) & 255));
  return bitmap;
}

// Puts one album with one photo on disk but opens no window: a test begins with Scan for a picture
// without a file, or with CreateForm for the photo in the album.
class UndoTest : public OrganizerTest {
protected:
  UndoTest()
  {
    UseBase();
    SaveJpeg(Picture(64, 48), ImageDir() + "s1.jpg", 90);
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}});
  }

  // What the view displays, compared beside WorkImage so that a history step that changes the
  // picture but not the view is noticed.
  const TBitmap32& Shown() const { return Form->FImgView->Bitmap(); }

public:
  // The edits a user makes, each through its own control.
  using TEdit = std::function<void(UndoTest&)>;
  // Takes a pointer to member, not an action, so that an edit can be made before any window
  // exists. The action is looked up in the test's current form when the edit runs, which also lets
  // one edit serve several forms in turn.
  static TEdit Action(QAction* TMainForm::*action)
  {
    return [action](UndoTest& test) { (test.Form.get()->*action)->trigger(); };
  }
  static TEdit Fine(int hundredths)
  {
    return [hundredths](UndoTest& test) {
      test.Form->udRotate->setValue(hundredths);
      test.Form->A_ApplyRotation->trigger();
    };
  }
  // The frame is set after the crop tool is on and visible, and right before applying, so it is
  // the one in force when the action runs.
  static TEdit CropTo(TFloatRect frame)
  {
    return [frame](UndoTest& test) {
      test.Form->tbCrop->setChecked(true);
      test.Form->FImgView->SetCropVisible(true);
      test.Form->FImgView->SetCropFrame(frame);
      test.Form->A_ApplyCrop->trigger();
    };
  }
  // The answer must be waiting before the action is triggered, because the dialog is modal and the
  // trigger does not return until it closes.
  static TEdit Brightness(int position)
  {
    return [position](UndoTest& test) {
      test.AnswerNext([position](QWidget* dialog) {
        auto* form = qobject_cast<TImgModifyForm*>(dialog);
        ASSERT_NE(form, nullptr);
        form->tbBright->setValue(position);
        form->btnApply->click();
      });
      test.Form->A_Brightness->trigger();
    };
  }
};

const UndoTest::TEdit FlipH = UndoTest::Action(&TMainForm::A_FlipH);
const UndoTest::TEdit FlipV = UndoTest::Action(&TMainForm::A_FlipV);
const UndoTest::TEdit Left = UndoTest::Action(&TMainForm::A_RotateL);
const UndoTest::TEdit Right = UndoTest::Action(&TMainForm::A_RotateR);

TEST_F(UndoTest, UndoingEveryEditGivesEachEarlierPictureBackExactlyAndRedoTheSameAgain)
{
  struct TCase {
    const char* Name;
    std::vector<TEdit> Edits;
  };
  // Flips and quarter turns can be reversed exactly, but fine rotation, brightness and cropping
  // cannot, so undoing those by an opposite edit would not give the same pixels. The cases cover
  // both kinds alone and mixed.
  const TCase cases[] = {
      {"turns and flips", {FlipH, Left, FlipV, Right, Right}},
      {"edits that lose pixels among turns", {Left, Fine(350), FlipH, Brightness(30), CropTo({3, 5, 40, 30}), Right}},
      {"only edits that lose pixels", {Brightness(-40), CropTo({0, 0, 50, 20}), Fine(-1800), Brightness(60), CropTo({10, 2, 30, 19})}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    Scan(Picture(64, 48));
    std::vector<TBitmap32> states{Form->WorkImage()};
    for (const TEdit& edit : test.Edits) {
      edit(*this);
      // states holds the start and the picture after each edit, so its size before the push equals
      // the number of edits made: 1 after the first.
      ASSERT_EQ(Form->EditHistory().index(), int(states.size()));
      states.push_back(Form->WorkImage());
    }
    EXPECT_TRUE(Form->ImageChanged());
    // The index is unsigned, so it is tested and then lowered: with five edits the body sees 4
    // down to 0, one undo for each.
    for (size_t i = states.size() - 1; i-- > 0;) {
      Form->A_Undo->trigger();
      ASSERT_TRUE(Form->WorkImage() == states[i]) << "after undoing to state " << i;
      EXPECT_TRUE(Shown() == states[i]);
    }
    EXPECT_FALSE(Form->A_Undo->isEnabled());
    EXPECT_FALSE(Form->ImageChanged()) << "the loaded picture again";
    for (size_t i = 1; i < states.size(); ++i) {
      Form->A_Redo->trigger();
      ASSERT_TRUE(Form->WorkImage() == states[i]) << "after redoing to state " << i;
    }
    EXPECT_FALSE(Form->A_Redo->isEnabled());
    // Back and forth in the middle, then a new edit replaces what was undone.
    Form->A_Undo->trigger();
    Form->A_Undo->trigger();
    Form->A_Redo->trigger();
    EXPECT_TRUE(Form->WorkImage() == states[states.size() - 2]);
    FlipV(*this);
    TBitmap32 expected;
    pv::FlipVertical(states[states.size() - 2], expected);
    EXPECT_TRUE(Form->WorkImage() == expected);
    EXPECT_FALSE(Form->A_Redo->isEnabled());
    // The next case needs a new window with an empty history.
    Form.reset();
  }
}

TEST_F(UndoTest, HistoryKeepsItsLimitOfStepsAndTheOldestAreFoldedIntoTheStart)
{
  Scan(Picture(64, 48));
  std::vector<TBitmap32> states{Form->WorkImage()};
  // Three edits more than the history holds. The first three are one of each kind, brightness -5,
  // a left turn and a flip, so states[3] already contains them when undo can go no further.
  for (int i = 0; i < EditHistoryLimit + 3; ++i) {
    (i % 3 == 0 ? Brightness(i % 2 ? 5 : -5) : i % 3 == 1 ? Left : FlipH)(*this);
    states.push_back(Form->WorkImage());
  }
  for (int i = 0; i < EditHistoryLimit; ++i) Form->A_Undo->trigger();
  EXPECT_FALSE(Form->A_Undo->isEnabled());
  EXPECT_TRUE(Form->WorkImage() == states[3]);
  EXPECT_TRUE(Form->ImageChanged()) << "the loaded picture is out of reach";
  for (int i = 0; i < EditHistoryLimit; ++i) Form->A_Redo->trigger();
  EXPECT_TRUE(Form->WorkImage() == states.back());
}

TEST_F(UndoTest, UndoAfterSaveChangesTheEditorNeverTheFile)
{
  CreateForm();
  Click(Photo(0, 0));
  Form->ShowFullImage();
  const TBitmap32 loaded = Form->WorkImage();
  // The turn makes the 64 by 48 picture 48 wide, which is how the saved picture is recognised
  // below.
  Form->A_RotateR->trigger();
  Form->A_SaveImage->trigger();
  const std::string saved = FileBytes(ImageDir() + "s1.jpg");
  EXPECT_FALSE(Form->ImageChanged());
  EXPECT_EQ(Shown().Width(), 48) << "the saved picture stays in the editor";

  QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Form->WorkImage() == loaded);
  // Changed means different from the last save, not from the picture first loaded: the undo makes
  // it true and the redo makes it false again.
  EXPECT_TRUE(Form->ImageChanged());
  EXPECT_EQ(FileBytes(ImageDir() + "s1.jpg"), saved);
  Form->A_Redo->trigger();
  EXPECT_FALSE(Form->ImageChanged()) << "the saved state again";

  // Saving the undone state writes that picture, not the file turned once more.
  Form->A_Undo->trigger();
  Form->A_SaveImage->trigger();
  const TBitmap32 again = LoadJpeg(ImageDir() + "s1.jpg");
  EXPECT_EQ(again.Width(), 64);
  EXPECT_EQ(again.Height(), 48);
  // The second save moves the saved point to the undone step.
  EXPECT_FALSE(Form->ImageChanged());
}

TEST_F(UndoTest, UndoAndRedoSitInTheEditMenuAndOnTheModifyBar)
{
  CreateForm();
  QAction* editMenu = nullptr;
  for (QAction* menu : Form->menuBar()->actions())
    if (menu->text() == "&Edit") editMenu = menu;
  ASSERT_NE(editMenu, nullptr);
  // The menu must hold exactly these two in this order, while the bar may have other actions too.
  EXPECT_EQ(editMenu->menu()->actions(), (QList<QAction*>{Form->A_Undo, Form->A_Redo}));
  EXPECT_EQ(Form->A_Undo->shortcut(), QKeySequence(QKeySequence::Undo));
  EXPECT_EQ(Form->A_Redo->shortcut(), QKeySequence(QKeySequence::Redo));
  EXPECT_TRUE(Form->ModifyBar->actions().contains(Form->A_Undo));
  EXPECT_TRUE(Form->ModifyBar->actions().contains(Form->A_Redo));
}

TEST_F(UndoTest, DiscardAsksOnlyWhenTheImageHasEdits)
{
  Scan(Picture(64, 48));
  FlipH(*this);
  AnswerBox(QMessageBox::No);
  Form->A_Discard->trigger();
  EXPECT_EQ(Asked, std::vector<std::string>{"Discard Image"});
  EXPECT_FALSE(Shown().Empty());
  AnswerBox(QMessageBox::Yes);
  Form->A_Discard->trigger();
  EXPECT_TRUE(Shown().Empty());
  EXPECT_FALSE(Form->A_Undo->isEnabled()) << "the history went with the image";

  // The titles asked so far stay in the list, so it is emptied before checking that an unedited
  // photo is discarded without a question.
  Asked.clear();
  Click(Photo(0, 0));
  Form->ShowFullImage();
  Form->A_Discard->trigger();
  EXPECT_TRUE(Asked.empty());
  EXPECT_TRUE(Shown().Empty());
}

} // namespace
} // namespace pv
