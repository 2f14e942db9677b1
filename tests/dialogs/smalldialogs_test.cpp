// What all five dialogs share: captions, sizes, help, and the keys that close them.
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/albumlistform.h"
#include "dialogs/delalbumform.h"
#include "dialogs/delphotoform.h"
#include "dialogs/photoform.h"
#include "dialogs/usedimageform.h"
#include "gui_main.h"
#include "widgets/help.h"

namespace pv {
namespace {

// Builds the five dialogs from the same photo and folders, so that each test can check a shared
// rule in one loop. The image file is real, but no thumbnail is written, so the remove dialog runs
// without one.
class SmallDialogsTest : public testing::Test {
protected:
  SmallDialogsTest()
  {
    Photo.ImageFile = "IMG_0001.jpg";
    Photo.Caption = "Harbour at dusk";
    TPictureFolders::WritePicture(Folders.ImageDir() + Photo.ImageFile, 64, 48);
  }

  // One row per dialog with what is expected of it. Make builds a new dialog at each call, since a
  // closed one keeps its result and cannot serve for the next check.
  struct TDialogCase {
    const char* Caption;
    QSize Size;
    bool HelpOnF1;
    // The first four dialogs end with QDialog codes, but the used image dialog returns the Yes and
    // No button values, so its result must not be compared with Accepted.
    int Enter, Escape;  // results
    std::function<std::unique_ptr<TSmallDialog>()> Make;
  };

  // Some of the functions capture this and read Photo and Folders when called, so the rows must
  // not outlive the fixture.
  std::vector<TDialogCase> Cases()
  {
    return {
        {"Photo Properties", {392, 213}, true, QDialog::Accepted, QDialog::Rejected,
         [this] { return std::make_unique<TPhotoForm>(nullptr, Photo, nullptr); }},
        {"Add Photo to Album", {248, 320}, true, QDialog::Accepted, QDialog::Rejected,
         [] {
           return std::make_unique<TAlbumListForm>(nullptr, QStringList{"Summer"}, QString());
         }},
        {"Remove Photo from Album", {442, 209}, false, QDialog::Accepted, QDialog::Rejected,
         [this] {
           return std::make_unique<TDelPhotoForm>(nullptr, Folders.ImageDir(), Folders.ThumbDir(),
                                                  Photo);
         }},
        {"Remove Album", {313, 175}, false, QDialog::Accepted, QDialog::Rejected,
         [] { return std::make_unique<TDelAlbumForm>(nullptr, QStringLiteral("Summer")); }},
        {"Image Already Used", {409, 288}, false, QDialogButtonBox::Yes, QDialogButtonBox::No,
         [this] {
           return std::make_unique<TUsedImageForm>(nullptr, Folders.ImageDir(), "Summer", Photo);
         }},
    };
  }

  TPictureFolders Folders;
  TPhoto Photo;
};

TEST_F(SmallDialogsTest, CaptionSizeBorderAndHelpButton)
{
  for (const TDialogCase& c : Cases()) {
    SCOPED_TRACE(c.Caption);
    const auto dialog = c.Make();
    EXPECT_EQ(dialog->windowTitle(), c.Caption);
    // Equal minimum and maximum sizes are what makes the dialog fixed.
    EXPECT_EQ(dialog->minimumSize(), c.Size);
    EXPECT_EQ(dialog->maximumSize(), c.Size);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    // Every control fits the fixed size with the fonts of this system.
    const QSize needed = dialog->layout()->minimumSize();
    EXPECT_LE(needed.width(), c.Size.width());
    EXPECT_LE(needed.height(), c.Size.height());
    EXPECT_EQ(dialog->sbHelp->toolTip(), "Pictorvale Help");

    // The opened address is remembered outside the dialog, so it is cleared first; otherwise the
    // previous row's address would let a dead help button pass.
    ForgetOpenedUrl();
    dialog->sbHelp->click();
    EXPECT_EQ(LastOpenedUrl(), QUrl::fromLocalFile(HelpContentsPath()));
  }
}

TEST_F(SmallDialogsTest, F1OpensHelpOnlyWhereOffered)
{
  for (const TDialogCase& c : Cases()) {
    SCOPED_TRACE(c.Caption);
    const auto dialog = c.Make();
    ShowActive(*dialog);
    ForgetOpenedUrl();
    PressKey(*dialog, Qt::Key_F1);
    // The comparison works both ways: where F1 is offered an address must be recorded, elsewhere
    // it must stay empty. In either case the key must not close the dialog.
    EXPECT_EQ(LastOpenedUrl().isEmpty(), !c.HelpOnF1);
    EXPECT_TRUE(dialog->isVisible());
  }
}

TEST_F(SmallDialogsTest, EnterChoosesTheDefaultButtonEscapeCancels)
{
  for (const TDialogCase& c : Cases()) {
    SCOPED_TRACE(c.Caption);
    // Each key gets its own dialog, because the first one closes it. The key goes to whichever
    // control has the focus, so this also proves that the focused control does not swallow it.
    for (const auto& [key, result] :
         {std::pair{Qt::Key_Return, c.Enter}, {Qt::Key_Escape, c.Escape}}) {
      const auto dialog = c.Make();
      ShowActive(*dialog);
      PressKey(*dialog, key);
      EXPECT_FALSE(dialog->isVisible());
      EXPECT_EQ(dialog->result(), result);
    }
  }
}

// Runs the dialog through exec, as opposed to show in the tests above, and checks that the tick
// can still be read after it has closed.
TEST_F(SmallDialogsTest, ModalRemoveAlbumAnsweredWithTheBoxTicked)
{
  TDelAlbumForm dialog(nullptr, QStringLiteral("Summer"));
  EXPECT_EQ(dialog.lblAlbum->text(), "Summer");
  EXPECT_FALSE(dialog.cxDeleteFile->isChecked());
  // exec does not return until the dialog closes, so the answer is queued beforehand and runs once
  // its event loop starts. The Return key must close the dialog, or the test would hang here.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.cxDeleteFile->click();
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(dialog.cxDeleteFile->isChecked());
}

} // namespace
} // namespace pv
