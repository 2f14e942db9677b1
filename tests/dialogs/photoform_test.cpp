/*
 * Tests the photo properties dialog, which edits a TPhoto that the caller owns. The form fills its
 * caption and notes fields from the photo and writes them back to the same object when accepted,
 * so the tests look at their own photo after closing the form. Picture and Exif data are optional,
 * and the dialog must work without them. Most keyboard steps need the form to be shown and active
 * first.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/photoform.h"
#include "widgets/picturebox.h"

namespace pv {
namespace {

// The empty middle line is deliberate test data: notes are a list of lines, and a blank one must
// survive the trip through the text field.
TPhoto MakePhoto(const std::string& caption)
{
  TPhoto photo;
  photo.ImageFile = "IMG_0001.jpg";
  photo.Caption = caption;
  photo.SetNotes({"Taken from the pier", "", "Tripod, 2 s"});
  return photo;
}

TEST(PhotoFormTest, ShowsCaptionNotesAndPicture)
{
  TPhoto photo = MakePhoto("Harbour");
  TBitmap32 picture(400, 200);
  picture.Clear(0xFF102030);
  TPhotoForm form(nullptr, photo, &picture);
  EXPECT_EQ(form.edCaption->text(), "Harbour");
  EXPECT_EQ(form.memPhoto->toPlainText(), "Taken from the pier\n\nTripod, 2 s");
  // The picture is scaled to a width of 137 in proportion: 200 * 137 / 400 is 68.5, rounded up to
  // 69.
  EXPECT_EQ(form.FImage->Picture().size(), QSize(137, 69));
  EXPECT_EQ(form.edCaption->toolTip(), "Enter a caption for the photo");
  EXPECT_EQ(form.btnOk->text(), "&Ok");
  EXPECT_TRUE(form.btnOk->isDefault());
}

TEST(PhotoFormTest, ShowsDateTakenAndCameraOnlyWhereTheExifHasThem)
{
  TPhoto photo = MakePhoto("Harbour");
  TExifInfo exif;
  exif.DateTaken = "2024-05-01 12:34:56";
  TPhotoForm dated(nullptr, photo, nullptr, exif);
  // isVisible is true only once the window itself is shown, so the form has to be on screen before
  // the labels are checked.
  ShowActive(dated);
  EXPECT_EQ(dated.lblDateTaken->text(), "2024-05-01 12:34:56");
  EXPECT_TRUE(dated.lblDateTaken->isVisible());
  EXPECT_FALSE(dated.lblCamera->isVisible());
  // 213 is the height without Exif lines; a date alone is enough to make the form taller.
  EXPECT_GT(dated.height(), 213);

  TPhotoForm plain(nullptr, photo, nullptr);
  ShowActive(plain);
  EXPECT_FALSE(plain.lblDateTaken->isVisible());
  EXPECT_EQ(plain.height(), 213);
}

TEST(PhotoFormTest, WithoutPictureStillEditsCaptionAndNotes)
{
  TPhoto photo = MakePhoto("Harbour");
  TPhotoForm form(nullptr, photo, nullptr);
  EXPECT_TRUE(form.FImage->Picture().isNull());
  ShowActive(form);
  // Typing replaces a selection, so the old caption goes; without this the new text could be added
  // to it.
  form.edCaption->selectAll();
  QTest::keyClicks(form.edCaption, "Pier");
  form.memPhoto->setPlainText("First line\nSecond line");
  form.btnOk->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(photo.Caption, "Pier");
  EXPECT_EQ(photo.Notes(), (std::vector<std::string>{"First line", "Second line"}));
}

// The whole photo is compared, so splitting the notes into lines again on Ok must give back
// exactly the original list, including the blank line.
TEST(PhotoFormTest, OkWithoutEditsKeepsThePhotoExactly)
{
  TPhoto photo = MakePhoto("Harbour");
  const TPhoto before = photo;
  TPhotoForm form(nullptr, photo, nullptr);
  form.btnOk->click();
  EXPECT_EQ(photo, before);
}

TEST(PhotoFormTest, CancelAndEscapeLeaveThePhotoUnchanged)
{
  for (const bool escape : {false, true}) {
    TPhoto photo = MakePhoto("Harbour");
    const TPhoto before = photo;
    TPhotoForm form(nullptr, photo, nullptr);
    ShowActive(form);
    // Both fields are changed before leaving, so an edit written through to the photo too early
    // would show up in the comparison.
    QTest::keyClicks(form.edCaption, " at night");
    form.memPhoto->appendPlainText("more");
    if (escape)
      PressKey(form, Qt::Key_Escape);
    else
      form.btnCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(photo, before);
  }
}

// Return has two meanings here: in the notes it adds a line, in the caption it presses the default
// button. The cursor is moved to the end first so that the new line follows the existing text.
TEST(PhotoFormTest, EnterInTheNotesStartsANewLine)
{
  TPhoto photo = MakePhoto("Harbour");
  TPhotoForm form(nullptr, photo, nullptr);
  ShowActive(form);
  form.memPhoto->setFocus();
  form.memPhoto->moveCursor(QTextCursor::End);
  QTest::keyClick(form.memPhoto, Qt::Key_Return);
  QTest::keyClicks(form.memPhoto, "Night");
  EXPECT_TRUE(form.isVisible());

  form.edCaption->setFocus();
  QTest::keyClick(form.edCaption, Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(photo.Notes(),
            (std::vector<std::string>{"Taken from the pier", "", "Tripod, 2 s", "Night"}));
}

// The limit of 40 holds for typing, not for loading. After 38 letters only "bc" of "bcde" fits,
// while a caption of 45 is shown and saved whole and takes no more letters.
TEST(PhotoFormTest, TypingStopsAtFortyButALongerCaptionIsKept)
{
  struct Case { std::string Caption, Typed, Result; };
  const std::string long45(45, 'L');
  const Case cases[] = {
      {std::string(38, 'a'), "bcde", std::string(38, 'a') + "bc"},
      {"", std::string(50, 'x'), std::string(40, 'x')},
      {long45, "more", long45},
  };
  for (const Case& c : cases) {
    TPhoto photo = MakePhoto(c.Caption);
    TPhotoForm form(nullptr, photo, nullptr);
    EXPECT_EQ(form.edCaption->text().toStdString(), c.Caption);
    ShowActive(form);
    // Moves the cursor to the end without selecting; typing over a selection would replace the
    // caption and hide the limit.
    form.edCaption->end(false);
    QTest::keyClicks(form.edCaption, QString::fromStdString(c.Typed));
    form.btnOk->click();
    EXPECT_EQ(photo.Caption, c.Result);
  }
}

} // namespace
} // namespace pv
