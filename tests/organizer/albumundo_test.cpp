// The album history: undo and redo of what the user does to the albums, the files of removed
// photos, the unsaved mark and the journal following the history, and which history Undo takes.
#include <ctime>
#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>

#include "dialogs/delphotoform.h"
#include "widgets/imageview.h"
#include "platform/names.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

// Describes user actions as TStep values, so that a test can list them in a table and replay them.
// A step holds indexes and not nodes: it looks its nodes up when it runs, in the tree as the
// earlier steps left it.
class AlbumUndoTest : public OrganizerTest {
protected:
  AlbumUndoTest() { WriteCollection(); }

  void WriteCollection()
  {
    // Removing the folder also drops albums and thumbnails that an earlier case saved, so that a
    // table's next case starts from the same three albums.
    fs::remove_all(Base() + "Albums");
    UseBase();
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}, {"s2.jpg", "Dunes"}, {"s3.jpg", "Harbour"}});
    WriteAlbum("20260101000001.alb", "Winter", 1, {{"w1.jpg", "Snow"}, {"w2.jpg", "Ice"}});
    WriteAlbum("20260101000002.alb", "Autumn", 2, {});
  }

  // The tree's records and what it shows of them.
  std::string State() const
  {
    std::string text = TreeText();
    for (int i = 0; i < Tree().AlbumCount(); ++i) {
      // The labels and captions are added to the records so that a node still showing an old text
      // after an undo makes the states differ.
      text += "label " + Titles()[size_t(i)] + ":";
      for (const std::string& caption : Captions(i)) text += " " + caption;
      text += "\n";
    }
    return text;
  }

  std::string Journal() const { return Base() + "Albums.recovery"; }

public:
  // What the user does, each through the window as a user would.
  using TStep = std::function<void(AlbumUndoTest&)>;

  static TStep Rename(int album, const char* title)
  {
    // Setting the node's text reports an item change, as the in-place editor does when it commits,
    // so the rename is recorded without opening an editor.
    return [=](AlbumUndoTest& test) { test.Album(album)->setText(0, title); };
  }
  static TStep Properties(int album, int photo, const char* caption, const char* notes)
  {
    return [=](AlbumUndoTest& test) {
      test.Tree().setCurrentItem(test.Photo(album, photo));
      // The answer is registered before TreeEditClick opens the dialog. The inner lambda copies
      // caption and notes, since it runs inside that later call.
      test.AnswerNext([=](QWidget* dialog) {
        auto* form = qobject_cast<TPhotoForm*>(dialog);
        ASSERT_NE(form, nullptr);
        form->edCaption->setText(caption);
        form->memPhoto->setPlainText(notes);
        form->btnOk->click();
      });
      test.Form->TreeEditClick();
    };
  }
  static TStep Remove(int album, int photo, bool eraseImage)
  {
    return [=](AlbumUndoTest& test) {
      test.Click(test.Photo(album, photo));
      test.AnswerNext([=](QWidget* dialog) {
        auto* form = qobject_cast<TDelPhotoForm*>(dialog);
        ASSERT_NE(form, nullptr);
        // The box decides about the full image; the thumbnail of a removed photo is not kept for
        // it.
        form->cxDeleteFile->setChecked(eraseImage);
        form->btnYes->click();
      });
      test.Form->TreeDeleteClick();
    };
  }
  // A photo dropped on a node of another album (or its own album's node), then Move or Copy.
  static TStep Drop(int album, int photo, int targetAlbum, int targetPhoto, bool move)
  {
    // A negative targetPhoto means the album's own node, which puts the photo at the end;
    // otherwise it goes before the target photo. Drop(0, 2, 1, 0, true) moves Harbour in front of
    // Snow.
    return [=](AlbumUndoTest& test) {
      test.DropNode(test.Photo(album, photo),
                    targetPhoto < 0 ? test.Album(targetAlbum) : test.Photo(targetAlbum, targetPhoto));
      test.Form->FPhotoMenu->hide();
      (move ? test.Form->PhotoMove : test.Form->PhotoCopy)->trigger();
    };
  }
  // A photo dropped on another of its album: it goes before that one.
  static TStep Reorder(int album, int photo, int before)
  {
    // Needs no menu answer, because a drop on a photo of the same album moves at once.
    return [=](AlbumUndoTest& test) { test.DropNode(test.Photo(album, photo), test.Photo(album, before)); };
  }
  static TStep MoveAlbum(int album, int before)
  {
    return [=](AlbumUndoTest& test) { test.DropNode(test.Album(album), test.Album(before)); };
  }
  static TStep NewAlbum()
  {
    return [](AlbumUndoTest& test) {
      // A new album opens its title for editing. Escape closes that editor and keeps the title, so
      // the next step does not meet a tree in the middle of an edit.
      test.Form->A_NewAlbum->trigger();
      for (QLineEdit* editor : test.Tree().viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) QTest::keyClick(editor, Qt::Key_Escape);
    };
  }
  // Several photos at once, as a grid of the album moves them.
  static TStep MoveSeveral(std::vector<std::pair<int, int>> photos, int album, int before)
  {
    return [=](AlbumUndoTest& test) {
      // The nodes are gathered before anything moves: the indexes all refer to the tree before the
      // step and would shift as soon as one photo left. A negative before passes null, for the end
      // of the album.
      std::vector<TTreeNode*> nodes;
      for (const auto& [a, p] : photos) nodes.push_back(test.Photo(a, p));
      test.Form->MovePhotos(nodes, test.Album(album), before < 0 ? nullptr : test.Photo(album, before));
    };
  }
  static TStep AddFiles(int album, std::vector<const char*> names)
  {
    return [=](AlbumUndoTest& test) {
      QStringList paths;
      for (const char* name : names) {
        // The files are made in the base folder, outside the image folder, so adding them has to
        // bring them into Images.
        const std::string path = test.Base() + name;
        WriteJpeg(path, 64, 48, 0xFF2060A0);
        paths << QString::fromStdString(path);
      }
      ASSERT_TRUE(test.Form->AddPhotoFiles(paths, test.Album(album), false));
    };
  }
};

TEST_F(AlbumUndoTest, UndoingEveryStepGivesTheStartBackRedoTheEndAndTheSavedAlbumsAreTheEnd)
{
  using T = AlbumUndoTest;
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
  };
  // The indexes in a row count on the steps before. In "removals among moves" the second step puts
  // Beach before Ice, at (1, 1), and that is the photo the third step removes.
  const TCase cases[] = {
      {"renames and properties", {T::Rename(1, "Winter holidays"), T::Properties(0, 1, "Dunes at dusk", "Windy\nCold"),
                                  T::Rename(1, "Ski"), T::Properties(0, 1, "Dunes", "")}},
      {"moves, copies and reorders",
       {T::Drop(0, 2, 1, 0, true), T::Drop(0, 0, 2, -1, false), T::Reorder(1, 2, 0), T::MoveAlbum(2, 0),
        T::Drop(1, 0, 1, -1, true), T::Drop(0, 0, 2, -1, true)}},
      {"removals among moves",
       {T::Remove(0, 1, false), T::Drop(0, 0, 1, 1, true), T::Remove(1, 1, true), T::Reorder(1, 1, 0),
        T::Remove(0, 0, true)}},
      {"new albums filled and moved", {T::NewAlbum(), T::Drop(0, 0, 3, -1, true), T::AddFiles(3, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}),
                                       T::MoveAlbum(3, 1), T::Rename(1, "Picks"), T::NewAlbum()}},
      {"several photos at once", {T::MoveSeveral({{0, 0}, {0, 2}, {1, 1}}, 2, -1), T::MoveSeveral({{2, 2}, {2, 0}}, 0, 0),
                                  T::MoveSeveral({{0, 1}, {0, 2}}, 0, 0)}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    CreateForm();
    const std::string start = State();
    // Entry i is the tree after i steps, so entry 0 is the start. Undoing step i + 1 must give
    // entry i, and redoing step i must give it again.
    std::vector<std::string> states{start};
    for (const TStep& step : test.Steps) {
      step(*this);
      states.push_back(State());
      // A step without effect would make the undo checks below pass without proving anything.
      ASSERT_NE(states.back(), states[states.size() - 2]) << "step " << states.size() - 1 << " changed nothing";
    }
    const int steps = int(test.Steps.size());
    // Each step makes one history entry, even when it moves three photos or adds five files, so
    // one undo takes all of it back.
    ASSERT_EQ(Form->AlbumHistory().count(), steps);
    EXPECT_TRUE(Form->isWindowModified());
    for (int i = steps; i-- > 0;) {
      ASSERT_TRUE(Form->A_Undo->isEnabled());
      Form->A_Undo->trigger();
      ASSERT_EQ(State(), states[size_t(i)]) << "after undoing step " << i + 1;
    }
    EXPECT_FALSE(Form->A_Undo->isEnabled());
    // Undoing everything arrives at the albums on disk, so the unsaved mark and the journal must
    // both be gone.
    EXPECT_FALSE(Form->isWindowModified()) << "the albums as saved";
    EXPECT_FALSE(Form->AlbumsChanged());
    EXPECT_FALSE(fs::exists(Journal()));
    for (int i = 1; i <= steps; ++i) {
      Form->A_Redo->trigger();
      ASSERT_EQ(State(), states[size_t(i)]) << "after redoing step " << i;
    }
    EXPECT_TRUE(Form->isWindowModified());
    ASSERT_TRUE(Form->SaveAlbums());
    // Taken before the window goes, to be compared with what a new window loads from the saved
    // files.
    const std::string end = TreeText();
    Form.reset();
    CreateForm();
    EXPECT_EQ(TreeText(), end) << "saved as the tree showed it";
    Form.reset();
    WriteCollection();  // the next case starts from the same albums
  }
}

// A removal or an undo leaves the files in place at first, because a later undo or redo may need
// them. They are erased at close, depending on what the saved albums still hold.
TEST_F(AlbumUndoTest, FilesOfRemovedPhotosStayWhileAnUndoOrTheSavedAlbumsCanNeedThem)
{
  using T = AlbumUndoTest;
  const std::string copy = DayText(std::time(nullptr)) + "00000.jpg";
  struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
    int Undos;
    QMessageBox::StandardButton Save;  // the answer at close, NoButton when nothing is asked
    std::vector<std::string> Kept, Erased;
  };
  // In the row moved back by undo, Dunes goes to the end of Winter, at (1, 2), and is removed
  // there. The one undo restores it in Winter, the saved albums hold it, and both its files stay.
  const TCase cases[] = {
      {"removal undone", {T::Remove(0, 1, true)}, 1, QMessageBox::NoButton, {"Images/s2.jpg", "Albums/Thumbs/s2.jpg"}, {}},
      {"removal not saved", {T::Remove(0, 1, true)}, 0, QMessageBox::No, {"Images/s2.jpg", "Albums/Thumbs/s2.jpg"}, {}},
      {"removal saved", {T::Remove(0, 1, true)}, 0, QMessageBox::Yes, {}, {"Images/s2.jpg", "Albums/Thumbs/s2.jpg"}},
      {"image kept", {T::Remove(0, 1, false)}, 0, QMessageBox::Yes, {"Images/s2.jpg"}, {"Albums/Thumbs/s2.jpg"}},
      {"removed, moved back by undo, saved", {T::Drop(0, 1, 1, -1, true), T::Remove(1, 2, true)}, 1, QMessageBox::Yes,
       {"Images/s2.jpg", "Albums/Thumbs/s2.jpg"}, {}},
      {"copy undone", {T::Drop(0, 0, 1, -1, false)}, 1, QMessageBox::NoButton, {"Images/s1.jpg"},
       {"Images/" + copy, "Albums/Thumbs/" + copy}},
      {"copy saved", {T::Drop(0, 0, 1, -1, false)}, 0, QMessageBox::Yes, {"Images/" + copy, "Albums/Thumbs/" + copy}, {}},
      {"added photo undone", {T::AddFiles(2, {"new.jpg"})}, 1, QMessageBox::NoButton, {}, {"Images/new.jpg"}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TPrefs prefs;
    // Puts the numbering back for each case. The copy in one row would otherwise push the copy in
    // the next to 00001, and the name computed above would not match.
    prefs.FileNum = 0;
    prefs.LastScan.clear();
    prefs.Save();
    CreateForm();
    for (const TStep& step : test.Steps) step(*this);
    for (int i = 0; i < test.Undos; ++i) Form->A_Undo->trigger();
    // Even files that are to go must still be there now: erasing waits for the close.
    for (const auto& file : test.Erased) EXPECT_TRUE(fs::exists(Base() + file)) << file << " before the close";
    // Forgets earlier questions, so that the count below covers the close alone: one box when
    // there are changes to save, none when the undo took them all back.
    Asked.clear();
    if (test.Save != QMessageBox::NoButton) AnswerBox(test.Save);
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Asked.size(), test.Save == QMessageBox::NoButton ? 0u : 1u);
    for (const auto& file : test.Kept) EXPECT_TRUE(fs::exists(Base() + file)) << file;
    for (const auto& file : test.Erased) EXPECT_FALSE(fs::exists(Base() + file)) << file;
    Form.reset();
    WriteCollection();
  }
}

TEST_F(AlbumUndoTest, UndoTakesTheHistoryOfWhatTheUserWorksOn)
{
  CreateForm();
  Reorder(0, 2, 0)(*this);
  // With no picture edits yet, Undo belongs to the albums. The flip below hands it to the editor,
  // and the action's text names the step it would take back.
  EXPECT_EQ(Form->ActiveHistory(), &Form->AlbumHistory());
  EXPECT_EQ(Form->A_Undo->text(), "&Undo Move Photo");
  Click(Photo(0, 1));
  Form->ShowFullImage();
  Form->A_FlipH->trigger();
  EXPECT_EQ(Form->ActiveHistory(), &Form->EditHistory());
  EXPECT_EQ(Form->A_Undo->text(), "&Undo Flip Horizontal");

  // Back in the tree, the albums; on the picture, its edits.
  QTest::keyClick(&Tree(), Qt::Key_Down);
  EXPECT_EQ(Form->A_Undo->text(), "&Undo Move Photo");
  // A press on the picture is enough to make its edits the active history again.
  QTest::mousePress(Form->FImgView->viewport(), Qt::RightButton, {}, Form->FImgView->viewport()->rect().center());
  EXPECT_EQ(Form->A_Undo->text(), "&Undo Flip Horizontal");
  Form->A_Undo->trigger();
  EXPECT_FALSE(Form->ImageChanged());
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Harbour", "Beach", "Dunes"})) << "the albums untouched";

  // Another photo empties the editor, and its history with it.
  Form->A_FlipH->trigger();
  // The flip is unsaved, so clicking another photo asks about it first. The answer must be waiting
  // before that click.
  AnswerBox(QMessageBox::No);
  Click(Photo(1, 0));
  EXPECT_EQ(Form->ActiveHistory(), &Form->AlbumHistory());
  Form->A_Undo->trigger();
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Beach", "Dunes", "Harbour"}));
  // Harbour went from place 2 to place 0, so the undo brings it back to place 2 and selects it
  // there.
  EXPECT_EQ(Tree().Selected(), Photo(0, 2)) << "the moved photo is shown";
  EXPECT_EQ(Form->A_Redo->text(), "&Redo Move Photo");

  // The picture of a photo an undo takes away goes with it.
  Drop(0, 0, 1, -1, false)(*this);
  Click(Photo(1, 2));
  Form->ShowFullImage();
  ASSERT_FALSE(Form->WorkImage().Empty());
  // The picture was loaded but not edited, so this undo takes back the copy. The copy's node goes,
  // and the editor must let go of the picture it was showing.
  Form->A_Undo->trigger();
  EXPECT_EQ(Album(1)->childCount(), 2);
  EXPECT_TRUE(Form->WorkImage().Empty());
  EXPECT_EQ(Form->ImageSource(), isNone);
}

TEST_F(AlbumUndoTest, UnsavedMarkAndJournalFollowTheHistory)
{
  CreateForm();
  Rename(1, "Ski")(*this);
  EXPECT_TRUE(Form->isWindowModified());
  // The journal is written some time after the change, so the test waits up to three seconds for
  // it. Its removal below is expected at once, without waiting.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(Journal()); }, 3000));
  Form->A_Undo->trigger();
  EXPECT_FALSE(Form->isWindowModified());
  EXPECT_FALSE(fs::exists(Journal()));
  Form->A_Redo->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(Journal()); }, 3000));

  // After a save the saved albums are the ones an undo leaves and a redo comes back to.
  ASSERT_TRUE(Form->SaveAlbums());
  // Saving moved the saved point to "Ski". The undo now leads away from what is on disk, so it
  // marks the window as modified and brings the journal back; the redo returns to the saved point.
  Form->A_Undo->trigger();
  EXPECT_EQ(Titles()[1], "Winter");
  EXPECT_TRUE(Form->isWindowModified());
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(Journal()); }, 3000));
  Form->A_Redo->trigger();
  EXPECT_FALSE(Form->isWindowModified());
  EXPECT_FALSE(fs::exists(Journal()));

  // A removed album takes its file at once: no undo reaches back past it.
  Click(Album(2));
  AnswerNext([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); });
  Form->TreeDeleteClick();
  // The history is emptied, yet the window stays marked as modified: no undo is left that could
  // lead back to the saved albums.
  EXPECT_FALSE(Form->A_Undo->isEnabled());
  EXPECT_TRUE(Form->isWindowModified());
}

} // namespace
} // namespace pv
