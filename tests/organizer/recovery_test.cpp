// Unsaved album changes: the title mark, the recovery journal, and restoring it after a crash.
#include <algorithm>
#include <csignal>
#include <map>

#include <QWindow>

#include "model/journal.h"

#include "organizer_fixture.h"
#include "xsession.h"

namespace pv {
namespace {

class RecoveryTest : public OrganizerTest {
protected:
  std::string Journal() const { return Base() + "Albums.recovery"; }
  std::string Declined() const { return Journal() + ".declined"; }

  void WriteCollection(const std::string& base = {})
  {
    UseBase(base);
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}, {"s2.jpg", "Dunes"}, {"s3.jpg", "Harbour"}}, base);
    WriteAlbum("20260101000001.alb", "Winter", 1, {{"w1.jpg", "Snow"}}, base);
  }

  std::map<std::string, std::string> AlbumFiles() const
  {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(AlbumDir()))
      if (entry.is_regular_file()) files[entry.path().filename().string()] = FileBytes(entry.path().string());
    return files;
  }

  // Starts the window; the question about a journal, if it comes, is answered with answer.
  void Start(QMessageBox::StandardButton answer)
  {
    AnswerBox(answer);
    CreateForm();
  }

  // A clean close, with no question left to answer.
  void Close()
  {
    EXPECT_TRUE(Form->close());
    Form.reset();
  }
};

TEST_F(RecoveryTest, UnsavedChangesMarkTheTitleAndReachTheJournalUntilSaved)
{
  WriteCollection();
  const auto before = AlbumFiles();
  CreateForm();
  EXPECT_FALSE(Form->isWindowModified());
  EXPECT_EQ(Form->windowHandle()->title(), "Pictorvale");
  Album(1)->setText(0, "Winter holidays");
  EXPECT_TRUE(Form->isWindowModified());
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(Journal()); }, 2000));
  EXPECT_EQ(AlbumFiles(), before) << "album files change only at Save Albums";
  std::optional<TJournal> journal = ParseJournal(FileBytes(Journal()));
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->AlbumDir, AlbumDir());
  ASSERT_EQ(journal->Albums.size(), 2u);
  EXPECT_EQ(journal->Albums[1]->Title, "Winter holidays");
  EXPECT_EQ(journal->Albums[0]->Project.Count(), 3);

  ASSERT_TRUE(Form->SaveAlbums());
  EXPECT_FALSE(Form->isWindowModified());
  EXPECT_FALSE(fs::exists(Journal()));
  QTest::qWait(1200);
  EXPECT_FALSE(fs::exists(Journal())) << "nothing unsaved, nothing to journal";
}

TEST_F(RecoveryTest, CleanCloseWithoutSavingRemovesTheJournal)
{
  WriteCollection();
  const auto before = AlbumFiles();
  CreateForm();
  Album(0)->setText(0, "Summer 2026");
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(Journal()); }, 2000));
  AnswerBox(QMessageBox::No);
  Close();
  EXPECT_EQ(Asked, (std::vector<std::string>{"Albums Modified"}));
  EXPECT_FALSE(fs::exists(Journal()));
  EXPECT_EQ(AlbumFiles(), before);
}

// The journal reads the albums the tree has not read yet as the tree reads them: a file cut short
// gives the photos before the cut, in a journal that is whole.
TEST_F(RecoveryTest, AnAlbumFileCutShortStillGivesAWholeJournal)
{
  WriteCollection();
  const std::string summer = AlbumDir() + "20260101000000.alb";
  fs::resize_file(summer, fs::file_size(summer) - 3);
  CreateForm();
  ASSERT_FALSE(Album(0)->UnreadFile().empty());
  Album(1)->setText(0, "Winter holidays");
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(Journal()); }, 3000));
  const std::optional<TJournal> journal = ParseJournal(FileBytes(Journal()));
  ASSERT_TRUE(journal) << "one damaged album file does not spoil the journal";
  ASSERT_EQ(journal->Albums.size(), 2u);
  EXPECT_EQ(journal->Albums[0]->Project.Count(), 2);
  EXPECT_EQ(journal->Albums[1]->Title, "Winter holidays");
  EXPECT_EQ(Album(0)->PhotoCount(), 2);
}

TEST_F(RecoveryTest, AJournalThatCannotBeWrittenIsToldOnce)
{
  WriteCollection();
  CreateForm();
  // A folder where the journal goes: every write fails at its last step.
  fs::create_directories(Journal() + "/in the way");
  AnswerBox(QMessageBox::Ok);
  Album(1)->setText(0, "Winter holidays");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Asked.empty(); }, 3000));
  EXPECT_EQ(Asked, (std::vector<std::string>{"Recovery File Not Written"}));
  AnswerBox(QMessageBox::Ok);
  Album(0)->setText(0, "Summer 2026");
  QTest::qWait(2500);
  EXPECT_EQ(Asked.size(), 1u) << "told once, not at every change after it";
  EXPECT_TRUE(Form->isWindowModified());
  ASSERT_TRUE(Form->SaveAlbums());
  EXPECT_EQ(Asked.size(), 1u);
}

// What albums hold, in their order: titles, file names, captions, image files and notes.
std::string AlbumsText(TAlbumList albums)
{
  std::sort(albums.begin(), albums.end(), [](const auto& a, const auto& b) { return a->Position < b->Position; });
  std::string text;
  for (const auto& album : albums) {
    text += album->Title + "\n";
    for (int i = 0; i < album->Project.Count(); ++i) {
      const TPhoto& photo = *album->Project.Photo(i);
      text += "  " + photo.Caption + " | " + photo.ImageFile + " | " + photo.NotesText() + "\n";
    }
  }
  return text;
}

// The real pvdesk of this build, on an X server of its own, used through the keyboard.
class KilledOrganizerTest : public RecoveryTest {
protected:
  void SetUp() override
  {
    ASSERT_FALSE(X.Display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    WriteCollection();
  }

  void StartPvdesk()
  {
    Pvdesk = std::make_unique<TChildProcess>(std::vector<std::string>{PV_BIN_DIR "/pvdesk"}, X.Environment(),
                                             Base() + "pvdesk.log");
    ASSERT_TRUE(Pvdesk->Started());
  }
  unsigned long Window(const std::string& title)
  {
    const unsigned long window = X.WaitForWindow(title);
    EXPECT_NE(window, 0u) << "no window " << title << "; pvdesk said:\n" << LogText();
    return window;
  }
  unsigned long MainWindow() { return Window("^Pictorvale\\*?$"); }
  // Answers the question in window title with key; the main window takes keys once it is gone.
  void Answer(const std::string& title, const std::string& key)
  {
    ASSERT_TRUE(X.Keys(Window(title), {key}));
    ASSERT_TRUE(X.WaitUntilGone(title));
  }
  void AnswerAndQuit(const std::string& title, const std::string& key)
  {
    Answer(title, key);
    ASSERT_TRUE(X.Keys(MainWindow(), {"ctrl+q"}));
    ASSERT_TRUE(Pvdesk->WaitForExit()) << LogText();
  }
  std::string LogText() const
  {
    std::string text;
    ReadWholeFile(Base() + "pvdesk.log", text);
    return text;
  }
  std::string JournalText() const
  {
    std::string bytes;
    if (!ReadWholeFile(Journal(), bytes)) return {};
    std::optional<TJournal> journal = ParseJournal(bytes);
    return journal ? AlbumsText(std::move(journal->Albums)) : std::string();
  }

  TXServer X;
  std::unique_ptr<TChildProcess> Pvdesk;
};

TEST_F(KilledOrganizerTest, JournalOfTheKilledProgramRestoresTheTreeOrIsDeclinedTwice)
{
  const auto before = AlbumFiles();
  const std::string saved = AlbumsText(LoadAlbums(AlbumDir()));
  StartPvdesk();
  const unsigned long window = MainWindow();
  ASSERT_NE(window, 0u);
  // A new album named in place; Summer renamed; its first photo removed; Winter renamed and
  // that taken back.
  ASSERT_TRUE(X.Keys(window, {"ctrl+n"}));
  ASSERT_TRUE(X.Type(window, "Trip"));
  ASSERT_TRUE(X.Keys(window, {"Return", "Home", "F2", "ctrl+a"}));
  ASSERT_TRUE(X.Type(window, "Summer by the sea"));
  ASSERT_TRUE(X.Keys(window, {"Return", "Home", "Right", "Down", "Delete"}));
  Answer("^Remove Photo from Album$", "Return");
  ASSERT_TRUE(X.Keys(MainWindow(), {"End", "Up", "F2", "ctrl+a"}));
  ASSERT_TRUE(X.Type(window, "Skiing"));
  ASSERT_TRUE(X.Keys(window, {"Return", "ctrl+z"}));
  const std::string changed = "Summer by the sea\n"
                              "  Dunes | s2.jpg | \n"
                              "  Harbour | s3.jpg | \n"
                              "Winter\n"
                              "  Snow | w1.jpg | \n"
                              "Trip\n";
  // Within two seconds of the last change the journal holds it.
  EXPECT_TRUE(WaitUntil([&] { return JournalText() == changed; })) << JournalText() << LogText();
  Pvdesk->Kill(SIGKILL);
  ASSERT_TRUE(Pvdesk->WaitForExit());
  EXPECT_EQ(AlbumFiles(), before);
  const std::string journal = FileBytes(Journal());

  // Yes: the tree as it was at the kill, still unsaved, until Save Albums.
  StartPvdesk();
  Answer("^Unsaved Albums$", "alt+y");
  ASSERT_TRUE(X.Keys(Window("^Pictorvale\\*$"), {"ctrl+s"}));
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(Journal()); }));
  ASSERT_TRUE(X.Keys(MainWindow(), {"ctrl+q"}));
  ASSERT_TRUE(Pvdesk->WaitForExit()) << LogText();
  EXPECT_EQ(AlbumsText(LoadAlbums(AlbumDir())), changed);

  // No, twice, after the same crash: the albums as last saved, then the journal is gone.
  for (const auto& [name, bytes] : AlbumFiles()) fs::remove(AlbumDir() + name);
  for (const auto& [name, bytes] : before) ASSERT_TRUE(WriteFileAtomically(AlbumDir() + name, bytes));
  ASSERT_TRUE(WriteFileAtomically(Journal(), journal));
  StartPvdesk();
  AnswerAndQuit("^Unsaved Albums$", "alt+n");
  EXPECT_TRUE(fs::exists(Declined())) << "kept aside for one more start";
  StartPvdesk();
  AnswerAndQuit("^Unsaved Albums$", "alt+n");
  EXPECT_FALSE(fs::exists(Journal()));
  EXPECT_FALSE(fs::exists(Declined()));
  EXPECT_EQ(AlbumFiles(), before);

  // A journal cut short: told, set aside, never applied.
  const std::string cut = journal.substr(0, journal.size() / 2);
  ASSERT_TRUE(WriteFileAtomically(Journal(), cut));
  StartPvdesk();
  AnswerAndQuit("^Recovery File Not Used$", "Return");
  EXPECT_FALSE(fs::exists(Journal()));
  EXPECT_EQ(FileBytes(Journal() + ".damaged"), cut);
  EXPECT_EQ(AlbumFiles(), before);
  EXPECT_EQ(AlbumsText(LoadAlbums(AlbumDir())), saved);
}

TEST_F(RecoveryTest, DamagedOrForeignJournalIsReportedAndNeverApplied)
{
  WriteCollection();
  const auto before = AlbumFiles();
  CreateForm();
  const std::string saved = TreeText();
  Album(0)->setText(0, "Changed");
  ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(Journal()); }, 2000));
  Form.reset();
  const std::string good = FileBytes(Journal());
  TJournal foreign = *ParseJournal(good);
  foreign.AlbumDir = "/elsewhere/Albums/";
  const std::pair<const char*, std::string> cases[] = {
      {"cut short", good.substr(0, good.size() - 5)},
      {"of another collection", JournalBytes(foreign)},
      {"not a journal", "Just some text"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(WriteFileAtomically(Journal(), bytes));
    Asked.clear();
    Start(QMessageBox::Ok);
    EXPECT_EQ(Asked, (std::vector<std::string>{"Recovery File Not Used"}));
    EXPECT_EQ(TreeText(), saved);
    EXPECT_FALSE(Form->isWindowModified());
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_EQ(FileBytes(Journal() + ".damaged"), bytes);
    EXPECT_EQ(AlbumFiles(), before);
    Form.reset();
  }
}

} // namespace
} // namespace pv
