// The photo editor: edits, fine rotation, the crop frame, panning, saving and tone correction.
#include <algorithm>
#include <cmath>

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>

#include "imaging/edits.h"
#include "imaging/photofile.h"
#include "imaging/thumbfile.h"
#include "organizer/tonedialog.h"
#include "widgets/imageview.h"
#include "widgets/picturebox.h"

#include "../imaging/phonephoto.h"
#include "organizer_fixture.h"

namespace pv {
namespace {

// Every pixel different, so any mirror or turn shows.
TBitmap32 Gradient(int width, int height)
{
  TBitmap32 bitmap(width, height);
  // Red follows the column, green the row and blue the diagonal. In a 300 by 200 picture, pixel
  // (299, 5) gets red 299 * 255 / 300 = 254, green 5 * 255 / 200 = 6 and blue 304 & 255 = 48.
  // Neighbouring columns can share a red level, so the blue sum is what tells them apart.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, ARGB(255, x * 255 / width, y * 255 / height, (x + y) & 255));
  return bitmap;
}

class ImageEditTest : public OrganizerTest {
protected:
  // No window is created here, because some tests must first store preferences or replace an image
  // file that the window is to read.
  ImageEditTest()
  {
    UseBase();
    SaveJpeg(Gradient(160, 120), ImageDir() + "s1.jpg", 90);
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}, {"s2.jpg", "Dunes"}});
    WriteAlbum("20260101000001.alb", "Winter", 1, {{"w1.jpg", "Snow"}});
  }

  // Needs an existing form. A failed assertion in here returns from this helper alone; the calling
  // test goes on.
  void ShowPhoto(int album, int index)
  {
    Click(Photo(album, index));
    Form->ShowFullImage();
    ASSERT_FALSE(Form->FImgView->Bitmap().Empty());
  }

  // Looks the view up through Form on each call, so it follows a form that a test has recreated. A
  // reference kept across Form.reset() would dangle.
  TImageView& View() const { return *Form->FImgView; }

  // Viewport position of the middle of bitmap pixel p.
  QPoint At(QPoint p) const
  {
    // With the image's corner at (10, 10) and a scale of 0.5, pixel (20, 20) maps to 10 + 20.5 *
    // 0.5 = 20.25, so 20. Floor, unlike a plain cast, also rounds the negative positions of a
    // scrolled image downwards.
    const QPointF at = View().ImageRect().topLeft() + (QPointF(p) + QPointF(0.5, 0.5)) * View().Scale();
    return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
  }

  void MouseMove(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
  {
    // The event is built by hand because QTest::mouseMove takes no held buttons or modifiers. The
    // button argument is NoButton, since a move is not caused by a button; the held ones go into
    // buttons.
    QMouseEvent move(QEvent::MouseMove, pos, View().viewport()->mapToGlobal(pos), Qt::NoButton, buttons, modifiers);
    QCoreApplication::sendEvent(View().viewport(), &move);
  }

  // Presses at one bitmap pixel, drags to another and releases.
  void DragFrame(QPoint from, QPoint to)
  {
    QTest::mousePress(View().viewport(), Qt::LeftButton, {}, At(from));
    // One move straight to the target is enough, and the release happens at the same place, so the
    // frame's end is set by the move.
    MouseMove(At(to), Qt::LeftButton);
    QTest::mouseRelease(View().viewport(), Qt::LeftButton, {}, At(to));
  }
};

TEST_F(ImageEditTest, FlipsAndQuarterTurnsAreCommittedEdits)
{
  Scan(Gradient(300, 200));
  // A copy, because the edits below change the working image it is compared with.
  const TBitmap32 before = Form->WorkImage();
  EXPECT_FALSE(Form->A_SaveImage->isEnabled());

  Form->A_FlipH->trigger();
  // A mirror across 300 columns sends column x to 299 - x, so the first column must now show the
  // last one.
  EXPECT_EQ(View().Bitmap().Pixel(0, 5), before.Pixel(299, 5));
  EXPECT_TRUE(Form->WorkImage() == View().Bitmap());
  Form->A_FlipH->trigger();
  EXPECT_TRUE(Form->WorkImage() == before) << "two flips restore the image";
  // The pixels are back to the start, yet the image counts as changed: the flag records that edits
  // were made and does not compare pictures.
  EXPECT_TRUE(Form->ImageChanged());
  EXPECT_TRUE(Form->A_SaveImage->isEnabled());

  Form->A_FlipV->trigger();
  EXPECT_EQ(View().Bitmap().Pixel(7, 0), before.Pixel(7, 199));
  Form->A_FlipV->trigger();

  Form->A_RotateL->trigger();
  // The sides swap with a quarter turn. Turning left sends (x, y) to (y, 299 - x), so (299, 0)
  // lands on (0, 0).
  ASSERT_EQ(View().Bitmap().Width(), 200);
  ASSERT_EQ(View().Bitmap().Height(), 300);
  EXPECT_EQ(View().Bitmap().Pixel(0, 0), before.Pixel(299, 0)) << "the top-right pixel comes to the top left";
  Form->A_RotateR->trigger();
  EXPECT_TRUE(Form->WorkImage() == before);

  AnswerBox(QMessageBox::Yes);  // the image has edits
  Form->A_Discard->trigger();
  EXPECT_TRUE(View().Bitmap().Empty());
  EXPECT_FALSE(Form->ImageChanged());
  EXPECT_FALSE(Form->A_FlipH->isEnabled());
}

TEST_F(ImageEditTest, PhotoShownToFitIsDecodedReducedUntilTheWholePictureIsNeeded)
{
  // Three screens wide: half the size still covers the screen's width, a quarter would not.
  const QSize screen = QGuiApplication::primaryScreen()->size();
  // On a screen 800 wide, for example, the picture is 2400 wide; halved it has 1200 columns and
  // still covers the screen, quartered it has 600 and does not.
  const TBitmap32 whole = Gradient(screen.width() * 3, screen.height());
  SaveJpeg(whole, ImageDir() + "s1.jpg", 90);
  CreateForm();
  View().SetImageFit(ifFitWidth);
  Click(Photo(0, 0));
  // Each of these actions must fetch the whole picture by itself. The flip comes last because it
  // is the one that alters the picture, and the check after the loop reads its result.
  for (QAction* needsWhole : {Form->A_OriginalSize, Form->tbCrop, Form->A_FlipH}) {
    SCOPED_TRACE(needsWhole->text().toStdString());
    // The previous pass may have left another fit, and the reduced decoding expected below depends
    // on fitting to the width.
    View().SetImageFit(ifFitWidth);
    Form->ShowFullImage();
    EXPECT_EQ(View().Bitmap().Width(), whole.Width() / 2);
    // An empty working image shows that the full-size picture has not been loaded yet, although
    // the view already shows something.
    EXPECT_TRUE(Form->WorkImage().Empty());
    // The scale refers to the bitmap on show, here the reduced one, so their product must fill the
    // available width to within half a pixel.
    EXPECT_NEAR(View().Scale() * float(View().Bitmap().Width()), float(View().FitArea().width()), 0.5f);
    needsWhole->trigger();
    ASSERT_EQ(Form->WorkImage().Width(), whole.Width());
    EXPECT_EQ(Form->WorkImage().Height(), whole.Height());
    EXPECT_TRUE(View().Bitmap() == Form->WorkImage());
  }
  // The file is decoded again for the comparison, so JPEG loss is the same on both sides. Column 0
  // after the flip is the file's last column.
  EXPECT_EQ(Form->WorkImage().Pixel(0, 0), LoadJpeg(ImageDir() + "s1.jpg").Pixel(whole.Width() - 1, 0))
      << "the flip turned the whole picture";
  // The button was checked in the second pass and must survive both reloading the photo and the
  // flip in the third.
  EXPECT_TRUE(Form->tbCrop->isChecked());
}

TEST_F(ImageEditTest, FineRotationPreviewsFromTheCommittedImage)
{
  Scan(Gradient(300, 200));
  const TBitmap32 before = Form->WorkImage();
  EXPECT_FALSE(Form->A_ApplyRotation->isEnabled());
  // The box counts hundredths of a degree, so five steps make 0.05 degrees.
  for (int i = 0; i < 5; ++i) Form->udRotate->stepBy(1);
  TBitmap32 expected;
  // The reference is one single rotation of the untouched image. Equality therefore shows that the
  // five previews were not stacked on one another, which would resample the pixels five times.
  RotateFine(before, expected, -0.05);  // clockwise on screen
  EXPECT_TRUE(View().Bitmap() == expected);
  EXPECT_TRUE(Form->WorkImage() == before);
  EXPECT_FALSE(Form->ImageChanged());
  EXPECT_TRUE(Form->A_ApplyRotation->isEnabled());

  for (int i = 0; i < 5; ++i) Form->udRotate->stepBy(-1);
  // Exact equality at zero is possible only because the preview starts again from the committed
  // image.
  EXPECT_TRUE(View().Bitmap() == before) << "straight again";
  EXPECT_FALSE(Form->A_ApplyRotation->isEnabled());

  // 1800 stands for 18 degrees.
  Form->udRotate->setValue(1800);
  Form->A_ApplyRotation->trigger();
  EXPECT_EQ(Form->WorkImage().Width(), 300);
  EXPECT_EQ(Form->WorkImage().Height(), 200);
  // The size stays 300 by 200, so the corners have no source pixel. The corner at (-150, -100)
  // from the centre maps, depending on the direction, to about (-174, -49) or (-112, -141), both
  // outside the picture.
  for (const auto& [x, y] : {std::pair{0, 0}, {299, 0}, {0, 199}, {299, 199}})
    EXPECT_EQ(Form->WorkImage().Pixel(x, y), 0xFF000000u) << "black corner at " << x << ',' << y;
  // Applying has put the angle into the working image; a box left at 1800 would preview a second
  // turn on top of it.
  EXPECT_EQ(Form->udRotate->value(), 0);
  EXPECT_TRUE(Form->ImageChanged());
  EXPECT_TRUE(View().Bitmap() == Form->WorkImage());
}

TEST_F(ImageEditTest, FineRotationBoxShowsAndTakesDegrees)
{
  Scan(Gradient(30, 20));
  QSpinBox& box = *Form->udRotate;
  EXPECT_TRUE(box.toolTip().contains("arrows turn it by 0.01°")) << box.toolTip().toStdString();
  // -5 is the telling case: whole degrees by integer division give 0, so the minus sign has to
  // come from elsewhere than the degree part.
  for (const auto& [value, text] : {std::pair{200, "2.00°"}, {-5, "-0.05°"}, {0, "0.00°"}, {1800, "18.00°"}}) {
    box.setValue(value);
    EXPECT_EQ(box.text().toStdString(), text);
  }
  // What is typed is degrees; an angle past 18 degrees, a third decimal or a letter is not taken.
  const std::pair<const char*, int> typed[] = {{"2", 200},  {"2.5°", 250}, {"-0.07", -7},
                                               {"200", -7}, {"1.234", 123},     {"abc", 123}};
  box.setValue(250);
  // The rows depend on their order, since refused input leaves the value of the row above: "200"
  // keeps -7 and "abc" keeps 123. In "1.234" the fourth digit is dropped, which leaves 1.23
  // degrees.
  for (const auto& [text, value] : typed) {
    SCOPED_TRACE(text);
    // The selection makes the typed text replace the old number instead of being inserted into it.
    box.selectAll();
    QTest::keyClicks(&box, QString::fromUtf8(text));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.value(), value);
  }
}

TEST_F(ImageEditTest, CropFrameDrawnInAnyDirectionIsClippedToTheImage)
{
  // From and To are bitmap pixels, which DragFrame converts to viewport positions.
  struct TCase {
    const char* Name;
    QPoint From, To;
    int Width, Height;  // 0: nothing to crop
  };
  // The far edge is exclusive, so dragging from 10 to 60 gives 50 columns. In the third case 330
  // is cut to the image width of 300, which leaves 300 - 250 = 50.
  const TCase cases[] = {
      {"down and right", {10, 10}, {60, 40}, 50, 30},
      {"up and left", {60, 40}, {10, 10}, 50, 30},
      {"past the right edge", {250, 10}, {330, 50}, 50, 40},
      {"no width", {20, 20}, {20, 60}, 0, 0},
  };
  Scan(Gradient(300, 200));
  const TBitmap32 original = Form->WorkImage();
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    Form->tbCrop->setChecked(true);
    EXPECT_FALSE(Form->A_ApplyCrop->isEnabled()) << "no frame drawn yet";
    DragFrame(test.From, test.To);
    EXPECT_TRUE(View().CropVisible());
    EXPECT_EQ(Form->A_ApplyCrop->isEnabled(), test.Width > 0);
    // Triggering a disabled action does nothing, so in the case without width this must leave the
    // image as it was.
    Form->A_ApplyCrop->trigger();
    if (test.Width == 0) {
      EXPECT_TRUE(Form->WorkImage() == original);
      // No crop took place to end the crop mode, so it is switched off here; otherwise the next
      // case would not start without a frame.
      Form->tbCrop->setChecked(false);
      continue;
    }
    EXPECT_EQ(Form->WorkImage().Width(), test.Width);
    EXPECT_EQ(Form->WorkImage().Height(), test.Height);
    // The frame's top left is the smaller coordinate of each pair, whichever way the drag ran:
    // (60, 40) to (10, 10) starts at (10, 10).
    const QPoint corner(std::min(test.From.x(), test.To.x()), std::min(test.From.y(), test.To.y()));
    EXPECT_EQ(Form->WorkImage().Pixel(0, 0), original.Pixel(corner.x(), corner.y()));
    EXPECT_FALSE(Form->tbCrop->isChecked());
    EXPECT_FALSE(View().CropVisible());
    EXPECT_TRUE(Form->ImageChanged());
    // Back to the whole picture for the next case.
    AnswerBox(QMessageBox::Yes);
    // The crop counts as an edit, so discarding it asks first, and the answer has to be in place
    // before the trigger.
    Form->A_Discard->trigger();
    Scan(original);
  }
}

TEST_F(ImageEditTest, PressInsideTheFrameKeepsIt)
{
  Scan(Gradient(300, 200));
  Form->tbCrop->setChecked(true);
  DragFrame({20, 20}, {80, 60});
  // The middles of pixels 19 and 80 lie half a pixel outside the edges at 20 and 80, so the last
  // two presses check that the border itself still belongs to the frame.
  for (const QPoint press : {QPoint(50, 40), QPoint(19, 19), QPoint(80, 60)}) {
    SCOPED_TRACE(press.x());
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, At(press));
    const TFloatRect frame = View().CropFrame();
    EXPECT_EQ(frame.Left, 20);
    EXPECT_EQ(frame.Top, 20);
    EXPECT_EQ(frame.Right, 80);
    EXPECT_EQ(frame.Bottom, 60);
  }
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, At({100, 100}));
  EXPECT_EQ(View().CropFrame().Left, 100) << "outside starts a new frame";

  // Selecting in the tree ends crop mode.
  AnswerBox(QMessageBox::No);
  Click(Album(1));
  EXPECT_FALSE(Form->tbCrop->isChecked());
  EXPECT_FALSE(View().CropVisible());
}

TEST_F(ImageEditTest, ImagesOpenWhole)
{
  Scan(Gradient(1500, 1200));
  EXPECT_TRUE(Form->A_FitWindow->isChecked());
  const QSize room = View().contentsRect().size();
  // The tighter side decides. A room of 750 by 480 gives min(0.5, 0.4) = 0.4, and the picture is
  // shown at 600 by 480.
  EXPECT_FLOAT_EQ(View().Scale(), std::min(float(room.width()) / 1500, float(room.height()) / 1200));
  EXPECT_FALSE(View().horizontalScrollBar()->isVisible());
  EXPECT_FALSE(View().verticalScrollBar()->isVisible());
}

TEST_F(ImageEditTest, CtrlDragPansTheImage)
{
  Scan(Gradient(1500, 1200));
  // A fitted image leaves nothing to scroll, so panning needs the original size.
  Form->A_OriginalSize->trigger();
  QScrollBar& across = *View().horizontalScrollBar();
  QScrollBar& down = *View().verticalScrollBar();
  // Without this much room the scroll bar would stop short of the 50 expected below.
  ASSERT_GT(across.maximum(), 100);
  const QPoint start = View().viewport()->rect().center();
  QTest::mousePress(View().viewport(), Qt::LeftButton, Qt::ControlModifier, start);
  MouseMove(start - QPoint(50, 30), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(across.value(), 50);
  EXPECT_EQ(down.value(), 30);
  // The distance counts from the press, not from the last move: 40 left of the start gives 40, so
  // coming back by ten lowers the value.
  MouseMove(start - QPoint(40, 30), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(across.value(), 40) << "the picture follows the mouse";
  QTest::mouseRelease(View().viewport(), Qt::LeftButton, Qt::ControlModifier, start - QPoint(40, 30));
  MouseMove(start, Qt::NoButton);
  EXPECT_EQ(across.value(), 40) << "panning ends with the release";
}

TEST_F(ImageEditTest, SavingAnAlbumPhotoRewritesItsFilesAndSizes)
{
  TPrefs prefs;
  prefs.Quality = 70;
  // Stored before the window is created, so that it works with this quality from the start.
  prefs.Save();
  CreateForm();
  const std::string thumbBefore = FileBytes(ThumbDir() + "s1.jpg");
  ShowPhoto(0, 0);
  Form->A_RotateR->trigger();
  const TBitmap32 turned = Form->WorkImage();
  Form->A_SaveImage->trigger();

  // The expected file is made from the same pixels at the same quality, so equal bytes prove both
  // the picture and the quality setting used.
  SaveJpeg(turned, Base() + "expected.jpg", 70);
  EXPECT_EQ(FileBytes(ImageDir() + "s1.jpg"), FileBytes(Base() + "expected.jpg"));
  fs::create_directories(Base() + "thumbs");
  // Built in a folder of its own, so that the thumbnail under test is not overwritten by its
  // reference.
  MakeThumbnailFile(turned, "s1.jpg", ImageDir(), Base() + "thumbs/");
  EXPECT_EQ(FileBytes(ThumbDir() + "s1.jpg"), FileBytes(Base() + "thumbs/s1.jpg")) << "at quality 90";
  EXPECT_NE(FileBytes(ThumbDir() + "s1.jpg"), thumbBefore);
  const TPhoto& photo = *Photo(0, 0)->Photo();
  // The album record must follow the new files, as a turn and another quality change their length.
  EXPECT_EQ(photo.ImageSize, fs::file_size(ImageDir() + "s1.jpg"));
  EXPECT_EQ(photo.ThumbSize, fs::file_size(ThumbDir() + "s1.jpg"));
  EXPECT_TRUE(Form->AlbumsChanged()) << "the album files carry the sizes";
  EXPECT_FALSE(Form->ImageChanged());
  EXPECT_TRUE(View().Bitmap() == turned) << "the saved picture stays in the editor";
  EXPECT_FALSE(Form->FThumbView->Picture().isNull());
}

TEST_F(ImageEditTest, PhonePhotoShowsUprightAndATurnBackSavesItLosslesslyWithItsMetadata)
{
  WritePhonePhoto(ImageDir() + "s2.jpg");
  const TPhotoSource before = ReadPhotoSource(ImageDir() + "s2.jpg");
  TPrefs prefs;
  // At quality 5 the loss would go far beyond the tolerance checked at the end.
  prefs.Quality = 5;  // a re-encode would show
  prefs.Save();
  CreateForm();
  ShowPhoto(0, 1);
  // The file stores 64 by 48 pixels; the swapped sides show that the orientation has been applied
  // on loading.
  EXPECT_EQ(Form->WorkImage().Width(), 48);
  EXPECT_EQ(Form->WorkImage().Height(), 64);
  // The stored pixels turned a quarter right stand upright; turning them back left and saving
  // leaves the stored pixels as they were and says so in the EXIF.
  Form->A_RotateL->trigger();
  Form->A_SaveImage->trigger();
  const TPhotoSource after = ReadPhotoSource(ImageDir() + "s2.jpg");
  // Orientation 1 in EXIF means that the stored pixels are already the way they are to be shown.
  EXPECT_EQ(after.Exif.Orientation, 1);
  EXPECT_EQ(after.Exif.Camera, "Pixelfone P7");
  ASSERT_EQ(after.Metadata.size(), before.Metadata.size());
  // The first entry is left out because the orientation had to be rewritten; the others must come
  // through byte for byte.
  for (std::size_t i = 1; i < after.Metadata.size(); ++i) EXPECT_EQ(after.Metadata[i].Payload, before.Metadata[i].Payload);
  TBitmap32 expected;
  RotateQuarter(PhoneUpright(), expected, qtLeft);
  const TBitmap32 saved = LoadJpeg(ImageDir() + "s2.jpg");
  ASSERT_EQ(saved.Width(), 64);
  int worst = 0;
  // The largest difference of a single pixel counts, so one damaged block cannot hide in an
  // average. The tolerance of 12 leaves room for the loss of the first encoding.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      worst = std::max(worst, std::abs(int(GreenComponent(saved.Pixel(x, y))) - GreenComponent(expected.Pixel(x, y))));
  EXPECT_LT(worst, 12);
}

TEST_F(ImageEditTest, FailedSaveKeepsThePhotoAndTheChange)
{
  CreateForm();
  ShowPhoto(0, 0);
  Form->A_FlipV->trigger();
  // A folder in place of the image file: the new file cannot replace it.
  fs::remove(ImageDir() + "s1.jpg");
  // The photo is already in the editor, so removing its file does not affect the edit, only the
  // attempt to write it back.
  fs::create_directory(ImageDir() + "s1.jpg");
  const std::string thumb = FileBytes(ThumbDir() + "s1.jpg");
  AnswerBox(QMessageBox::Ok);
  Form->A_SaveImage->trigger();
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_TRUE(Form->ImageChanged());
  EXPECT_FALSE(View().Bitmap().Empty());
  // Image and thumbnail must not drift apart: when the image cannot be written, the old thumbnail
  // stays.
  EXPECT_EQ(FileBytes(ThumbDir() + "s1.jpg"), thumb);
}

TEST_F(ImageEditTest, ChangedPhotoIsAskedAboutOnSelection)
{
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    CreateForm();
    const std::string before = FileBytes(ImageDir() + "s1.jpg");
    ShowPhoto(0, 0);
    Form->A_FlipH->trigger();
    Asked.clear();
    AnswerBox(yes ? QMessageBox::Yes : QMessageBox::No);
    Click(Photo(0, 1));
    EXPECT_EQ(Asked, std::vector<std::string>{"Image Changed"});
    // The file may differ exactly when the answer was yes.
    EXPECT_EQ(FileBytes(ImageDir() + "s1.jpg") != before, yes);
    // Selecting another photo does not open it at full size, so the view is empty whichever answer
    // was given.
    EXPECT_TRUE(View().Bitmap().Empty());
    EXPECT_FALSE(Form->ImageChanged());
    EXPECT_EQ(Tree().Selected(), Photo(0, 1));
    EXPECT_EQ(Form->ImageSource(), isAlbum);

    // An unchanged album photo is left without a question.
    ShowPhoto(0, 1);
    // Drops what opening the photo may have recorded, so that the check covers the selection
    // alone.
    Asked.clear();
    Click(Album(1));
    EXPECT_TRUE(Asked.empty());
    Form.reset();
  }
}

TEST_F(ImageEditTest, ChangedPhotoIsAskedAboutAtClose)
{
  CreateForm();
  ShowPhoto(0, 0);
  Form->A_RotateL->trigger();
  AnswerBox(QMessageBox::Cancel);
  // Cancel makes the window refuse to close, and the edit is still there for the second attempt.
  EXPECT_FALSE(Form->close());
  EXPECT_EQ(Asked, std::vector<std::string>{"Image Modified"});
  AnswerBox(QMessageBox::Yes);
  EXPECT_TRUE(Form->close());
}

TEST_F(ImageEditTest, ToneDialogAppliesOnlyOnApply)
{
  // Four grey levels on one row: both ends of interest, a value that overflows when brightened,
  // and one next to the middle.
  TBitmap32 levels(4, 1);
  for (const auto& [x, level] : {std::pair{0, 0}, {1, 100}, {2, 200}, {3, 127}})
    levels.SetPixel(x, 0, ARGB(255, level, level, level));
  struct TCase {
    const char* Name;
    std::vector<int> Brightness;  // the slider's positions in turn
    bool Apply;
    std::array<int, 4> Expected;
    bool Changed;
  };
  // Position 30 adds 30% of 255, rounded to 77: 100 becomes 177, 127 becomes 204, and 200 is
  // capped at 255. Moving the slider and returning it to 0 still recalculates, which turns 127
  // into 128, whereas an untouched dialog hands back the exact pixels. Apply marks the image as
  // changed even then.
  const TCase cases[] = {
      {"untouched", {}, true, {0, 100, 200, 127}, true},
      {"away and back", {30, 0}, true, {0, 100, 200, 128}, true},
      {"brighter", {30}, true, {77, 177, 255, 204}, true},
      {"cancelled", {30}, false, {0, 100, 200, 127}, false},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    Scan(levels);
    // The handler runs inside the trigger below, while the dialog is open, so it must be
    // registered first.
    AnswerNext([test](QWidget* dialog) {
      auto* form = qobject_cast<TImgModifyForm*>(dialog);
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->windowTitle(), "Modify Image");
      const QImage unchanged = form->FImage->Picture();
      for (const int position : test.Brightness) form->tbBright->setValue(position);
      // Positions 30 and then 0 end where they began, so that case says nothing about the preview.
      if (test.Brightness == std::vector<int>{30}) {
        EXPECT_NE(form->FImage->Picture(), unchanged) << "the preview follows the slider";
      }
      (test.Apply ? form->btnApply : form->btnCancel)->click();
    });
    Form->A_Brightness->trigger();
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(RedComponent(Form->WorkImage().Pixel(x, 0)), test.Expected[size_t(x)]) << x;
      EXPECT_EQ(AlphaComponent(Form->WorkImage().Pixel(x, 0)), 255);
    }
    EXPECT_EQ(Form->ImageChanged(), test.Changed);
    EXPECT_TRUE(View().Bitmap() == Form->WorkImage());
    Form.reset();
  }
}

TEST_F(ImageEditTest, EditorImageDroppedOnTheTree)
{
  Scan(Gradient(60, 40));
  const auto dropImage = [this](QTreeWidgetItem* target) {
    // A node scrolled out of sight has no usable rectangle to aim at.
    Tree().scrollToItem(target);
    const QPoint pos = Tree().visualItemRect(target).center();
    QMimeData mime;
    mime.setData(ImageMimeType, QByteArray());
    // Drag events keep just a pointer to the mime data, so mime has to outlive both of them.
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Tree().viewport(), &enter);
    // Qt sends no drop to a widget that refused the drag, and the helper keeps to that. Its result
    // is therefore the tree's decision on entering.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Tree().viewport(), &drop);
    return true;
  };
  // A new image becomes a photo of the album under the drop.
  AnswerPhotoForm("Dropped");
  ASSERT_TRUE(dropImage(Photo(1, 0)));
  EXPECT_EQ(Captions(1), (std::vector<std::string>{"Snow", "Dropped"}));

  // An album photo may go to another album only, through the Move/Copy menu.
  ShowPhoto(0, 0);
  // The album the photo is already in refuses it, and so does a neighbouring photo of that album
  // in the next check.
  EXPECT_FALSE(dropImage(Album(0)));
  EXPECT_FALSE(dropImage(Photo(0, 1)));
  ASSERT_TRUE(dropImage(Album(1)));
  // The menu does not block the drop handler, so it can be checked after the event returns; it is
  // then hidden to leave no popup open.
  EXPECT_TRUE(Form->FPhotoMenu->isVisible());
  Form->FPhotoMenu->hide();
}

} // namespace
} // namespace pv
