/*
 * Tests the dialog that asks before a photo is removed from an album. It is given the two picture
 * folders and the photo, joins each folder with the bare file name, and shows path and thumbnail.
 * Real files in a temporary folder stand behind the tests, because the form loads the thumbnail
 * itself.
 */
#include <fstream>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/delphotoform.h"
#include "widgets/picturebox.h"

namespace pv {
namespace {

class RemovePhotoFormTest : public testing::Test {
protected:
  RemovePhotoFormTest()
  {
    // Names stored on Windows carry a folder; only the name part counts.
    Photo.ImageFile = "C:\\Pictorvale\\Images\\IMG_0001.jpg";
    Photo.Caption = "Harbour";
  }
  TPictureFolders Folders;
  TPhoto Photo;
};

TEST_F(RemovePhotoFormTest, ShowsCaptionFileAndThumbnailAtItsOwnSize)
{
  TPictureFolders::WritePicture(Folders.ThumbDir() + "IMG_0001.jpg", 160, 90);
  TDelPhotoForm form(nullptr, Folders.ImageDir(), Folders.ThumbDir(), Photo);
  EXPECT_EQ(form.lblCaption->text(), "Harbour");
  EXPECT_EQ(form.memFileName->toPlainText().toStdString(), Folders.ImageDir() + "IMG_0001.jpg");
  EXPECT_TRUE(form.memFileName->isReadOnly());
  // The full height of 90 is kept and the width is limited to 120. Shrinking 160 by 90 in
  // proportion would give a height of about 68 instead.
  EXPECT_EQ(form.FThumbImage->Picture().size(), QSize(120, 90));
  EXPECT_FALSE(form.cxDeleteFile->isChecked());
  EXPECT_EQ(form.cxDeleteFile->text(), "Erase the image file from your disk?");
  EXPECT_EQ(form.btnYes->text(), "&Remove");
  EXPECT_EQ(form.lblCaption->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(RemovePhotoFormTest, DamagedThumbnailStillLetsThePhotoGo)
{
  const std::string thumb = Folders.ThumbDir() + "IMG_0001.jpg";
  // First the thumbnail is missing, then it exists but cannot be decoded. The temporary stream
  // closes at the end of its statement, so the text is on disk before the form reads it.
  for (const bool present : {false, true}) {
    if (present) std::ofstream(thumb) << "not a JPEG";
    TDelPhotoForm form(nullptr, Folders.ImageDir(), Folders.ThumbDir(), Photo);
    EXPECT_TRUE(form.FThumbImage->Picture().isNull());
    form.cxDeleteFile->setChecked(true);
    form.btnYes->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
}

} // namespace
} // namespace pv
