// Start-up, album persistence, closing and the stored window settings.
#include <filesystem>

#include <QAction>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>
#include <QWindow>

#include "dialogs/usedimageform.h"
#include "widgets/picturebox.h"

#include "organizer_fixture.h"

namespace pv {
namespace {


// Starts the main window over prepared settings and album files, then checks what it loads, what
// saving and closing write back, and what a change of the base folder does. The order matters:
// UseBase makes the folders, WriteAlbum fills them, and only then does CreateForm open a window
// that reads them. Results are read from disk again through fresh TPrefs and TAlbum objects,
// LoadAlbums and FileBytes, not just from the window. FolderFiles lists a folder's regular files,
// leaving out subfolders such as Thumbs, and sorts them because directory iteration has no fixed
// order.
std::vector<std::string> FolderFiles(const std::string& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(OrganizerTest, FirstStartMakesTheFoldersAndShowsAnEmptyTree)
{
  CreateForm();
  // The fixture has set HOME to a temporary folder, and without UseBase the window falls back to
  // its default place below it.
  const std::string base = WithSeparator(std::getenv("HOME")) + "Pictures/Pictorvale/";
  EXPECT_EQ(Form->AlbumDir(), base + "Albums/");
  EXPECT_EQ(Form->ThumbDir(), base + "Albums/Thumbs/");
  EXPECT_EQ(Form->ImageDir(), base + "Images/");
  for (const std::string& folder : {Form->AlbumDir(), Form->ThumbDir(), Form->ImageDir()})
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  EXPECT_EQ(TPrefs().BaseDir, base);
  EXPECT_EQ(Tree().AlbumCount(), 0);
  EXPECT_FALSE(Form->A_SaveAlbums->isEnabled());
  EXPECT_FALSE(Form->A_CreateCD->isEnabled());
  EXPECT_TRUE(Form->A_NewAlbum->isEnabled());
  EXPECT_EQ(Form->windowHandle()->title(), "Pictorvale");
  EXPECT_FALSE(Form->isWindowModified());
}

TEST_F(OrganizerTest, ActionsWaitForTheFirstActivation)
{
  UseBase();
  WriteAlbum("a.alb", "Summer", 0, {});
  // The window is built by hand because CreateForm returns only after the activation, too late to
  // see the actions still disabled.
  TMainForm form(std::make_unique<TFakeScanner>());
  EXPECT_FALSE(form.Activated());
  EXPECT_FALSE(form.A_NewAlbum->isEnabled());
  EXPECT_FALSE(form.A_SaveAlbums->isEnabled());
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_TRUE(form.A_NewAlbum->isEnabled());
  EXPECT_TRUE(form.A_SaveAlbums->isEnabled());
  // The fixture's destructor hides only Form, so this local window is hidden here before it is
  // destroyed.
  form.hide();
}

TEST_F(OrganizerTest, AlbumsLoadInPositionOrderAndSaveBackNumbered)
{
  UseBase();
  // Written first but with position 2, so the order in which the files were made cannot pass for
  // the position order.
  WriteAlbum("20260101000002.alb", "Third", 2, {{"c1.jpg", "C one"}});
  WriteAlbum("20260101000000.alb", "First", 0, {{"a1.jpg", "A one"}, {"a2.jpg", "A two"}});
  WriteAlbum("20260101000001.alb", "Second", 1, {});
  CreateForm();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"A one", "A two"}));
  EXPECT_EQ(Album(0)->Album()->Project.Count(), 0) << "the photos belong to the nodes";

  DropNode(Album(2), Album(0));  // Third, First, Second
  ASSERT_TRUE(Form->SaveAlbums());
  EXPECT_FALSE(Form->AlbumsChanged());
  const TAlbumList saved = LoadAlbums(AlbumDir());
  ASSERT_EQ(saved.size(), 3u);
  // Each pair is a title and its photo count, in the order after the drop. The positions follow
  // that order: Third goes from 2 to 0, First from 0 to 1 and Second from 1 to 2.
  const std::vector<std::pair<std::string, int>> expected{{"Third", 1}, {"First", 2}, {"Second", 0}};
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(saved[i]->Title, expected[i].first);
    EXPECT_EQ(saved[i]->Position, static_cast<int>(i));
    EXPECT_EQ(saved[i]->Project.Count(), expected[i].second);
  }
  EXPECT_EQ(saved[1]->Project.Photo(1)->Caption, "A two");
  EXPECT_EQ(Album(1)->Album()->Project.Count(), 0) << "the save leaves the album lists empty";
}

TEST_F(OrganizerTest, FailedSaveNamesTheAlbumAndKeepsTheChanges)
{
  UseBase();
  WriteAlbum("good.alb", "Good", 0, {});
  WriteAlbum("bad.alb", "Blocked", 1, {});
  CreateForm();
  // A folder in place of the file makes the replacement fail.
  fs::remove(AlbumDir() + "bad.alb");
  // The file has to be removed first, since a folder cannot be created under a name that a file
  // still holds.
  fs::create_directory(AlbumDir() + "bad.alb");
  AnswerBox(QMessageBox::Ok);
  EXPECT_FALSE(Form->SaveAlbums());
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_NE(AskedTexts[0].find("Blocked"), std::string::npos);
  EXPECT_EQ(AskedTexts[0].find("Good"), std::string::npos);
  EXPECT_TRUE(Form->AlbumsChanged());

  // Closing with Yes tries again and stays open when that fails too.
  AnswerNext([this](QWidget* dialog) {
    qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
    // The failing retry opens its own error box, which needs an answer too. It is set up here
    // because the save starts only after this callback has returned and the question has ended.
    AnswerBox(QMessageBox::Ok);
  });
  EXPECT_FALSE(Form->close());
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(OrganizerTest, CloseQuestionsAboutChangedAlbums)
{
  struct TCase {
    QMessageBox::StandardButton Answer;
    bool Closes;
    bool Written;
  };
  for (const TCase& test : {TCase{QMessageBox::Cancel, false, false}, TCase{QMessageBox::No, true, false},
                            TCase{QMessageBox::Yes, true, true}}) {
    SCOPED_TRACE(test.Answer);
    // Each round starts from an empty Albums folder, so a file written in the Yes round or left
    // over by an earlier one cannot affect the next. UseBase makes the folders again.
    fs::remove_all(AlbumDir());
    UseBase();
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}});
    const std::string before = FileBytes(AlbumDir() + "20260101000000.alb");
    CreateForm();
    Album(0)->setText(0, "Summer 2026");  // as a committed in-place rename does
    ASSERT_TRUE(Form->AlbumsChanged());
    // Asked gathers titles over the whole test; cleared here, it holds just this round's question
    // for the comparison below.
    Asked.clear();
    AnswerBox(test.Answer);
    EXPECT_EQ(Form->close(), test.Closes);
    EXPECT_EQ(Asked, std::vector<std::string>{"Albums Modified"});
    EXPECT_EQ(Form->isVisible(), !test.Closes);
    // Whatever the answer, the folder holds the one album file under its old name, with no second
    // file beside it.
    EXPECT_EQ(FolderFiles(AlbumDir()), std::vector<std::string>{"20260101000000.alb"});
    // The bytes equal the old ones exactly when nothing was written: true for Cancel and No, false
    // for Yes.
    EXPECT_EQ(FileBytes(AlbumDir() + "20260101000000.alb") == before, !test.Written);
    // CreateForm builds the new window before it lets go of the old one, so without this two
    // windows would exist for a moment in the next round.
    Form.reset();
  }
}

TEST_F(OrganizerTest, CloseWithoutChangesAsksNothingAndStoresTheWindowSettings)
{
  UseBase();
  CreateForm();
  Form->FileBar->hide();
  Form->resize(900, 560);
  EXPECT_TRUE(Form->close());
  // Constructed after the close, so that it reads what closing has stored.
  const TPrefs prefs;
  EXPECT_FALSE(prefs.FileToolsState.Visible);
  EXPECT_TRUE(prefs.SizeToolsState.Visible);
  // A negative value stands for a bar without a saved place, so a visible bar must store 0 or
  // more.
  EXPECT_GE(prefs.SizeToolsState.Left, 0);
  EXPECT_EQ(prefs.AlbumWidth, Form->AlbumPanel->width());
  TWindowPlacement placement;
  ASSERT_TRUE(ReadWindowPlacement("MainWindow", placement));
  EXPECT_EQ(placement.Width, 900);
  EXPECT_EQ(placement.Height, 560);
}

TEST_F(OrganizerTest, ToolBarWithoutSavedPlaceStaysAtItsDesignedPlace)
{
  UseBase();
  CreateForm();
  const QPoint fileBar = Form->FileBar->pos();
  const QPoint positionBar = Form->PositionBar->pos();
  Form.reset();

  // Only the modification bar has a saved place: a second row.
  TPrefs prefs;
  // A left of -1 alone means that no place is saved: the 40 beside it must not move the file bar
  // to the second row.
  prefs.FileToolsState = {true, -1, 40};
  prefs.SizeToolsState = {true, -1, -1};
  // Zero is a real place, the left edge, and must not be taken for a missing one.
  prefs.ModToolsState = {true, 0, 40};
  prefs.AlbumWidth = 250;
  prefs.Save();
  CreateForm();
  EXPECT_EQ(Form->FileBar->pos(), fileBar);
  EXPECT_EQ(Form->PositionBar->pos(), positionBar);
  EXPECT_EQ(Form->ModifyBar->x(), 0);
  EXPECT_GT(Form->ModifyBar->y(), fileBar.y());
  EXPECT_EQ(Form->AlbumPanel->width(), 250);
  EXPECT_TRUE(Form->ModifyTools->isChecked());
}

TEST_F(OrganizerTest, HiddenToolBarsAndTheirMenuItems)
{
  UseBase();
  TPrefs prefs;
  prefs.SizeToolsState.Visible = false;
  prefs.Save();
  CreateForm();
  EXPECT_FALSE(Form->PositionBar->isVisible());
  EXPECT_FALSE(Form->PositionTools->isChecked());
  EXPECT_TRUE(Form->FileTools->isChecked());
  // Triggering the menu item flips the bar's visibility: the hidden position bar appears, and the
  // file bar below disappears.
  Form->PositionTools->trigger();
  EXPECT_TRUE(Form->PositionBar->isVisible());
  Form->FileTools->trigger();
  EXPECT_FALSE(Form->FileBar->isVisible());
}

TEST_F(OrganizerTest, AlbumFilesCollidingOnlyThroughABackslashStayApart)
{
  UseBase();
  // On Linux a backslash is an ordinary character in a file name. Code that took it for a
  // separator would reduce this name to b.alb, and the two albums would share one file.
  WriteAlbum("x\\b.alb", "XB", 0, {});
  WriteAlbum("b.alb", "B", 1, {});
  CreateForm();
  ASSERT_EQ(Titles(), (std::vector<std::string>{"XB", "B"}));
  ASSERT_TRUE(Form->SaveAlbums());
  EXPECT_EQ(FolderFiles(AlbumDir()), (std::vector<std::string>{"b.alb", "x\\b.alb"}));
  EXPECT_EQ(TAlbum(AlbumDir() + "x\\b.alb").Title, "XB");
  EXPECT_EQ(TAlbum(AlbumDir() + "b.alb").Title, "B");

  // Removing the one album leaves the other's file alone.
  Tree().setCurrentItem(Album(0));
  // The cast to QDialog is enough here, since accept() confirms the removal whatever the dialog's
  // own class is.
  AnswerNext([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); });
  Form->TreeDeleteClick();
  EXPECT_EQ(FolderFiles(AlbumDir()), std::vector<std::string>{"b.alb"});
}

TEST_F(OrganizerTest, WindowsAlbumShowsItsTextsAndSavesBackByteIdentical)
{
  UseBase();
  const std::string file = AlbumDir() + "20031224183000.alb";
  // The file is copied rather than made with WriteAlbum, because the test is about bytes that a
  // newly saved album would not have.
  fs::copy_file(PV_TEST_DATA "/model/windows_cp1252.alb", file);
  const std::string original = FileBytes(file);
  for (const char* image : {"2003122400000.jpg", "2003122400001.jpg"}) {
    WriteJpeg(ImageDir() + image, 40, 30, 0xFF808080);
    WriteJpeg(ThumbDir() + image, 40, 30, 0xFF808080);
  }
  CreateForm();
  EXPECT_EQ(Titles(), std::vector<std::string>{"Café Müller – Köln"});
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Straße am Dom", "Œuvre No 5"}));

  // Looked at, renamed to the same text, its properties confirmed unchanged: nothing changes.
  Album(0)->setText(0, Album(0)->text(0));
  // Properties are edited on the current item, so it must be chosen before TreeEditClick.
  Tree().setCurrentItem(Photo(0, 0));
  AnswerNext([](QWidget* dialog) {
    auto* form = qobject_cast<TPhotoForm*>(dialog);
    ASSERT_NE(form, nullptr);
    form->btnOk->click();
  });
  Form->TreeEditClick();
  ASSERT_TRUE(Form->SaveAlbums());
  EXPECT_EQ(FileBytes(file), original);

  // A changed caption is stored as UTF-8; the notes beside it keep their bytes.
  Tree().setCurrentItem(Photo(0, 1));
  AnswerPhotoForm("Œuvre Nr. 5");
  Form->TreeEditClick();
  ASSERT_TRUE(Form->SaveAlbums());
  const TAlbum saved(file);
  EXPECT_EQ(saved.Project.Photo(1)->Caption, "Œuvre Nr. 5");
  EXPECT_EQ(saved.Project.Photo(0)->NotesText(), TAlbum(PV_TEST_DATA "/model/windows_cp1252.alb").Project.Photo(0)->NotesText());
  // In Windows-1252 the single byte E4 is the letter ä, which UTF-8 would write as C3 A4. Finding
  // E4 shows that the project name was not converted when the changed caption was stored.
  EXPECT_EQ(saved.Project.Name, "Liste M\xE4rz");
}

TEST_F(OrganizerTest, BaseFolderSwitchNeverTouchesANamesakeInTheNewFolder)
{
  UseBase();
  WriteAlbum("a.alb", "Here", 0, {{"h1.jpg", "One"}});
  TTempFolder other;
  const std::string otherBase = other.Path() + "/";
  // Each UseBase call also moves the settings. The second folder is prepared while they point to
  // it, and the call before CreateForm turns them back so that the window opens on the first.
  UseBase(otherBase);
  WriteAlbum("b.alb", "There", 0, {{"t1.jpg", "Two"}}, otherBase);
  UseBase();
  CreateForm();

  // A duplicate's copy in the old Images folder is the shown image; the new Images folder
  // holds a file of the same name.
  TTempFolder outside;
  WriteJpeg(outside.File("h1.jpg"), 40, 30, 0xFF2060A0);
  // The dropped file has the name of an image that an album already uses, which brings up this
  // dialog; Yes gives the image a copy of its own, reported as isDuplicate.
  AnswerNext([](QWidget* dialog) { qobject_cast<TUsedImageForm*>(dialog)->btnYes->click(); });
  Form->FImgViewDropDrop({QString::fromStdString(outside.File("h1.jpg"))});
  ASSERT_EQ(Form->ImageSource(), isDuplicate);
  // The path is kept now, because after the switch the window no longer has this image.
  const std::string copy = Form->ImageFile();
  const std::string namesake = otherBase + "Images/" + fs::path(copy).filename().string();
  fs::copy_file(copy, namesake);

  UseBase(otherBase);
  Form->CheckStorageFolders();
  EXPECT_TRUE(Asked.empty());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(Titles(), std::vector<std::string>{"There"});
  EXPECT_EQ(Form->ImageSource(), isNone);
  Click(Photo(0, 0));
  // Discarding after the switch must not delete by file name alone: the namesake and the new
  // album's own image both have to survive.
  Form->A_Discard->trigger();
  EXPECT_TRUE(fs::exists(namesake));
  EXPECT_TRUE(fs::exists(otherBase + "Images/t1.jpg"));
}

TEST_F(OrganizerTest, AtTheSmallestWidthEveryEditCommandAndHintShowsWhole)
{
  UseBase();
  CreateForm();
  Form->resize(Form->minimumSize());
  QApplication::processEvents();
  // The widths below mean something only if the window really took its smallest size.
  ASSERT_EQ(Form->width(), Form->minimumWidth());
  for (QAction* action : {Form->A_FlipH, Form->A_FlipV, Form->A_RotateL, Form->A_RotateR, Form->A_ApplyRotation,
                          Form->A_Brightness, Form->tbCrop, Form->A_ApplyCrop, Form->A_SaveImage}) {
    // A tool bar hides the widgets that do not fit and offers them in its extension menu, so a
    // visible button is one that fits.
    QWidget* button = Form->ModifyBar->widgetForAction(action);
    ASSERT_NE(button, nullptr) << action->text().toStdString();
    EXPECT_TRUE(button->isVisible()) << action->text().toStdString() << " is in the overflow";
  }
  EXPECT_TRUE(Form->udRotate->isVisible());

  const QLabel* panel = Form->FStatusPanels[3];
  QStringList hints{Form->FAlbumTree->statusTip()};
  for (const QAction* action : Form->findChildren<QAction*>()) hints << action->statusTip();
  // A hint fits when its text is no wider than the panel's inner width; an action without a hint
  // measures 0 and passes.
  for (const QString& hint : hints)
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(hint)) << hint.toStdString();
}

TEST_F(OrganizerTest, BaseFolderSwitchReloadsTheTree)
{
  UseBase();
  WriteAlbum("a.alb", "Here", 0, {{"h1.jpg", "One"}});
  TTempFolder other;
  const std::string otherBase = other.Path() + "/";
  UseBase(otherBase);
  WriteAlbum("b.alb", "There", 0, {}, otherBase);
  WriteAlbum("c.alb", "Elsewhere", 1, {}, otherBase);
  UseBase();
  CreateForm();
  // The node's address is kept to detect a reload: the check for the same folder must leave this
  // very node in place, not an equal one.
  TTreeNode* first = Album(0);

  Form->CheckStorageFolders();  // same folder: nothing happens
  EXPECT_EQ(Album(0), first);

  UseBase(otherBase);
  Form->CheckStorageFolders();
  EXPECT_EQ(Form->AlbumDir(), otherBase + "Albums/");
  EXPECT_EQ(Form->ImageDir(), otherBase + "Images/");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"There", "Elsewhere"}));
  EXPECT_TRUE(Form->FThumbView->Picture().isNull());
}

} // namespace
} // namespace pv
