// The keyboard of the main window, pressed as a user presses it, and what a first start shows.
#include <QLineEdit>
#include <QLabel>
#include <QMenuBar>

#include "dialogs/delphotoform.h"
#include "widgets/imageview.h"
#include "widgets/keys.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

// Presses keys on a shown main window and checks which command ran, what the view and the status
// panels then show, and whether the menus offer the same keys. The constructor points the settings
// at the test's own base folder, so a test writes its albums first and calls CreateForm
// afterwards, which reads them. Press, Standard and MenuItem then work with that window, while a
// dialog is answered by a callback set up before the key that opens it.
class KeysTest : public OrganizerTest {
protected:
  KeysTest() { UseBase(); }

  // Without a target the keys go to the window itself, where Qt matches them against the shortcuts
  // of its actions. A target is given where the key must start at one widget, as Delete does in
  // the tree.
  void Press(const QKeySequence& keys, QWidget* target = nullptr)
  {
    QTest::keySequence(target ? target : static_cast<QWidget*>(Form.get()), keys);
  }
  // Takes the platform's first binding for the key; a platform without one yields an empty
  // sequence.
  static QKeySequence Standard(QKeySequence::StandardKey key) { return QKeySequence::keyBindings(key).value(0); }

  // The item of a main menu that runs action, as the user finds it.
  QAction* MenuItem(const QString& menu, QAction* action) const
  {
    // Titles are compared with their ampersand, and that test comes first, so menu() is followed
    // only for the wanted menu. Entries of submenus are not searched.
    for (QAction* top : Form->menuBar()->actions())
      if (top->text() == menu && top->menu()->actions().contains(action)) return action;
    return nullptr;
  }
};

TEST_F(KeysTest, StandardKeysRunTheirCommandsAndShowInTheMenus)
{
  WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}});
  CreateForm();
  struct TCase {
    QAction* Action;
    QString Menu;
    QKeySequence Keys;
  };
  for (const TCase& test : {TCase{Form->A_NewAlbum, "&File", Standard(QKeySequence::New)},
                            TCase{Form->A_NewImage, "&File", Standard(QKeySequence::Open)},
                            TCase{Form->A_SaveAlbums, "&File", Standard(QKeySequence::Save)},
                            TCase{Form->A_Exit, "&File", QKeySequence("Ctrl+Q")},
                            TCase{Form->A_ZoomIn, "&Image", Standard(QKeySequence::ZoomIn)},
                            TCase{Form->A_ZoomOut, "&Image", Standard(QKeySequence::ZoomOut)},
                            TCase{Form->A_FullScreen, "&Image", FullScreenKeys().value(0)}}) {
    SCOPED_TRACE(test.Action->text().toStdString());
    // An action without a shortcut also reports an empty sequence, so the comparison below would
    // pass for a key that the platform does not bind.
    EXPECT_FALSE(test.Keys.isEmpty());
    EXPECT_EQ(test.Action->shortcut(), test.Keys);
    EXPECT_NE(MenuItem(test.Menu, test.Action), nullptr) << "shown with its keys in the menu";
  }
  EXPECT_NE(MenuItem("&File", Form->A_AddFolder), nullptr);

  // Ctrl+N makes an album and opens its name for typing; Esc keeps "New Album".
  Press(Standard(QKeySequence::New));
  ASSERT_EQ(Titles(), (std::vector<std::string>{"Summer", "New Album"}));
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Summer", "New Album"}));

  // Ctrl+S saves.
  ASSERT_TRUE(Form->AlbumsChanged());
  Press(Standard(QKeySequence::Save));
  EXPECT_FALSE(Form->AlbumsChanged());

  // Delete on a photo asks before it removes it.
  Click(Photo(0, 0));
  // The answer must be in place before the key press, because Press does not return until the
  // modal dialog is gone.
  AnswerNext([this](QWidget* dialog) {
    auto* remove = qobject_cast<TDelPhotoForm*>(dialog);
    ASSERT_NE(remove, nullptr);
    Asked.push_back(remove->windowTitle().toStdString());
    remove->reject();
  });
  Press(Standard(QKeySequence::Delete), Tree().viewport());
  EXPECT_EQ(Asked, std::vector<std::string>{"Remove Photo from Album"});
  EXPECT_EQ(Album(0)->PhotoCount(), 1);

  // Ctrl+Q closes the window, active again once the question is gone.
  QApplication::setActiveWindow(Form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  // The albums were saved and the removal was refused, so no question about changes holds up the
  // close.
  Press(QKeySequence("Ctrl+Q"));
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(KeysTest, EnterAppliesTheCropAndEscLeavesIt)
{
  CreateForm();
  const std::string path = Base() + "photo.jpg";
  WriteJpeg(path, 200, 100, 0xFF336699);
  ASSERT_TRUE(Form->LoadImage(path, true));
  // Esc has to come first: it leaves the image 200 wide for the second round. After Return the
  // image is 50 wide, and an Esc round could no longer find 200.
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply);
    Form->tbCrop->setChecked(true);
    // The frame is given by its edges, so its width is 60 - 10 = 50, the width expected after
    // Return.
    Form->FImgView->SetCropFrame({10, 10, 60, 40});
    Form->FImgView->SetCropVisible(true);
    emit Form->FImgView->CropFrameChanged();
    ASSERT_TRUE(Form->A_ApplyCrop->isEnabled());
    QTest::keyClick(Form.get(), apply ? Qt::Key_Return : Qt::Key_Escape);
    EXPECT_FALSE(Form->tbCrop->isChecked());
    EXPECT_EQ(Form->WorkImage().Width(), apply ? 50 : 200);
  }
}

TEST_F(KeysTest, ZoomKeysScaleTheViewAndLeaveTheFit)
{
  CreateForm();
  const std::string path = Base() + "photo.jpg";
  WriteJpeg(path, 200, 100, 0xFF336699);
  ASSERT_TRUE(Form->LoadImage(path, true));
  const float before = Form->FImgView->Scale();
  Press(Standard(QKeySequence::ZoomIn));
  // One step in multiplies the scale by 1.25 and one step out takes that back: 0.8 would become
  // 1.0 and then 0.8 again.
  EXPECT_FLOAT_EQ(Form->FImgView->Scale(), before * 1.25f);
  EXPECT_FALSE(Form->A_OriginalSize->isChecked() || Form->A_FitWidth->isChecked() || Form->A_FitHeight->isChecked());
  Press(Standard(QKeySequence::ZoomOut));
  EXPECT_FLOAT_EQ(Form->FImgView->Scale(), before);
  Form->A_FitWidth->trigger();
  EXPECT_TRUE(Form->A_FitWidth->isChecked());
}

TEST_F(KeysTest, FirstStartSaysWhatToDoAndNoHintAboutAMissingImage)
{
  CreateForm();
  ASSERT_EQ(Tree().AlbumCount(), 0);
  EXPECT_EQ(Tree().EmptyText(), "Make an album with Ctrl+N, then drop photos or a folder on it");
  EXPECT_TRUE(Form->FImgView->statusTip().isEmpty());
  const std::string path = Base() + "photo.jpg";
  WriteJpeg(path, 200, 100, 0xFF336699);
  ASSERT_TRUE(Form->LoadImage(path, true));
  EXPECT_EQ(Form->FImgView->statusTip(), "Ctrl-click to move image");
  Form->A_Discard->trigger();
  EXPECT_TRUE(Form->FImgView->statusTip().isEmpty());
}

TEST_F(KeysTest, ArrowKeysInTheTreeShowTheThumbnailAndSizes)
{
  WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}, {"s2.jpg", ""}});
  CreateForm();
  Click(Photo(0, 0));
  EXPECT_EQ(Form->FStatusPanels[2]->text(), "s1.jpg");
  QTest::keyClick(Tree().viewport(), Qt::Key_Down);
  ASSERT_EQ(Tree().Selected(), Photo(0, 1));
  EXPECT_EQ(Form->FStatusPanels[2]->text(), "s2.jpg");
  EXPECT_FALSE(Form->FStatusPanels[1]->text().isEmpty());
  // Home goes to the first row, which is the album above its photos.
  QTest::keyClick(Tree().viewport(), Qt::Key_Home);
  EXPECT_TRUE(Form->FStatusPanels[2]->text().isEmpty()) << "an album has no file name";

  // The photo without a caption shows its file name in the row, while its caption stays empty.
  EXPECT_EQ(Photo(0, 1)->text(0), "");
  QStyleOptionViewItem option;
  option.initFrom(&Tree());
  // The inner index is the first album, the outer one its second child, the photo without a
  // caption.
  const QModelIndex blank = Tree().model()->index(1, 0, Tree().model()->index(0, 0));
  const int width = Tree().itemDelegate()->sizeHint(option, blank).width();
  EXPECT_GE(width, Tree().fontMetrics().horizontalAdvance("s2.jpg"));
}

} // namespace
} // namespace pv
