/*
 * Constructs the dialog with no parent and without running it, from a photo record prepared by the
 * fixture, and reads its widgets directly. The fixture only names the image: a test that needs a
 * readable picture writes the file first, because the form loads it in its constructor and throws
 * when it cannot. The answer is checked by clicking a button and reading the dialog's result code.
 */
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/usedimageform.h"
#include "imaging/imageerror.h"
#include "widgets/picturebox.h"

namespace pv {
namespace {

class UsedImageFormTest : public testing::Test {
protected:
  UsedImageFormTest()
  {
    Photo.ImageFile = "IMG_0001.jpg";
    Photo.Caption = "Harbour";
    Photo.SetNotes({"Taken from the pier", "Tripod"});
  }
  TPictureFolders Folders;
  TPhoto Photo;
};

TEST_F(UsedImageFormTest, ShowsThePhotoThatUsesTheImage)
{
  TPictureFolders::WritePicture(Folders.ImageDir() + "IMG_0001.jpg", 300, 600);
  TUsedImageForm form(nullptr, Folders.ImageDir(), "Summer", Photo);
  EXPECT_EQ(form.lblAlbum->text(), "Summer");
  EXPECT_TRUE(form.lblAlbum->font().bold());
  EXPECT_EQ(form.lblFileName->text().toStdString(), Folders.ImageDir() + "IMG_0001.jpg");
  EXPECT_EQ(form.edCaption->text(), "Harbour");
  EXPECT_TRUE(form.edCaption->isReadOnly());
  EXPECT_EQ(form.memPhoto->toPlainText(), "Taken from the pier\nTripod");
  EXPECT_TRUE(form.memPhoto->isReadOnly());
  // The 300 by 600 picture keeps its 1:2 shape: at a height of 121 the width is 60.5, which comes
  // out as 61.
  EXPECT_EQ(form.FImage->Picture().size(), QSize(61, 121));
  EXPECT_EQ(form.btnYes->toolTip(), "Make a copy of the photo for another album");
}

TEST_F(UsedImageFormTest, AnswersYesOrNo)
{
  TPictureFolders::WritePicture(Folders.ImageDir() + "IMG_0001.jpg", 32, 32);
  struct Case { bool Yes; int Result; };
  for (const Case c : {Case{true, QDialogButtonBox::Yes}, Case{false, QDialogButtonBox::No}}) {
    TUsedImageForm form(nullptr, Folders.ImageDir(), "Summer", Photo);
    (c.Yes ? form.btnYes : form.btnNo)->click();
    EXPECT_EQ(form.result(), c.Result);
  }
}

TEST_F(UsedImageFormTest, UnreadableImageRefusesWithTheFileName)
{
  // Neither name gives a picture: this test writes no IMG_0001.jpg, and ".." is a folder. The
  // error must name the stored file in both cases.
  for (const std::string& stored : {std::string("IMG_0001.jpg"), std::string("..")}) {
    Photo.ImageFile = stored;
    try {
      TUsedImageForm form(nullptr, Folders.ImageDir(), "Summer", Photo);
      ADD_FAILURE() << "no error for " << stored;
    } catch (const EImageError& e) {
      EXPECT_NE(std::string(e.what()).find(stored), std::string::npos) << e.what();
    }
  }
}

} // namespace
} // namespace pv
