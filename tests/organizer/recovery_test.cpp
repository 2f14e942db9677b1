// Unsaved album changes: the title mark, the recovery journal, and restoring it after a crash.
#include <csignal>
#include <cstdlib>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMenu>
#include <QPlainTextEdit>
#include <QWindow>

#include "model/journal.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

// Set in the child that the crash test starts and kills.
constexpr const char* ChildBase = "PV_RECOVERY_CHILD_BASE";
constexpr const char* ChildResult = "PV_RECOVERY_CHILD_RESULT";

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

// The child of the crash test: changes the albums through the window as a user would, waits
// for the journal to hold them, notes the tree and waits to be killed.
TEST_F(RecoveryTest, ChildChangesAlbumsUntilKilled)
{
  if (!std::getenv(ChildBase)) GTEST_SKIP() << "run by KilledOrganizerLeavesAJournalThatRestoresTheTree";
  UseBase(std::getenv(ChildBase));
  CreateForm();
  Album(0)->setText(0, "Summer by the sea");
  Tree().setCurrentItem(Photo(0, 1));
  AnswerNext([](QWidget* dialog) {
    auto* form = qobject_cast<TPhotoForm*>(dialog);
    ASSERT_NE(form, nullptr);
    form->edCaption->setText("Dunes at dusk");
    form->memPhoto->setPlainText("Windy\nCold");
    form->btnOk->click();
  });
  Form->TreeEditClick();
  DropNode(Photo(0, 2), Album(1));  // Harbour moves to Winter
  Form->FPhotoMenu->hide();
  Form->PhotoMove->trigger();
  DropNode(Photo(0, 1), Photo(0, 0));  // Dunes before Beach
  DropNode(Album(1), Album(0));        // Winter first
  Form->A_NewAlbum->trigger();
  ASSERT_TRUE(Form->isWindowModified());
  // Within two seconds of the last change the journal holds it.
  QTest::qWait(2000);
  ASSERT_TRUE(WriteFileAtomically(std::getenv(ChildResult), TreeText()));
  for (;;) QTest::qWait(1000);
}

TEST_F(RecoveryTest, KilledOrganizerLeavesAJournalThatRestoresTheTree)
{
  WriteCollection();
  const auto before = AlbumFiles();
  const std::string result = Base() + "tree.txt";
  // The child's own test folders go below ours, as it never gets to remove them.
  fs::create_directory(Base() + "tmp");
  std::vector<std::string> environment{std::string(ChildBase) + "=" + Base(),
                                       std::string(ChildResult) + "=" + result, "TMPDIR=" + Base() + "tmp"};
  for (char** variable = environ; *variable; ++variable)
    if (!std::string_view(*variable).starts_with("TMPDIR=")) environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const char* argv[] = {"test_organizer", "--gtest_filter=RecoveryTest.ChildChangesAlbumsUntilKilled", nullptr};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
    ::execve("/proc/self/exe", const_cast<char**>(argv), envp.data());
    ::_exit(127);
  }
  for (int waited = 0; !fs::exists(result) && waited < 60000; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(fs::exists(result)) << "the child did not get its changes done";
  const std::string changed = FileBytes(result);
  const std::string journal = FileBytes(Journal());
  EXPECT_EQ(AlbumFiles(), before);

  // Yes: the tree as it was at the kill, still unsaved.
  Start(QMessageBox::Yes);
  EXPECT_EQ(Asked, (std::vector<std::string>{"Unsaved Albums"}));
  EXPECT_TRUE(AskedTexts.at(0).starts_with("Restore the unsaved changes of ")) << AskedTexts.at(0);
  EXPECT_EQ(TreeText(), changed);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Winter", "Summer by the sea", "New Album"}));
  EXPECT_TRUE(Form->isWindowModified());
  EXPECT_EQ(AlbumFiles(), before);
  ASSERT_TRUE(Form->SaveAlbums());
  Form.reset();
  CreateForm();
  EXPECT_EQ(TreeText(), changed) << "saved as restored";
  Form.reset();

  // No, twice, after the same crash: the albums as last saved, then the journal is gone.
  for (const auto& [name, bytes] : AlbumFiles()) fs::remove(AlbumDir() + name);
  for (const auto& [name, bytes] : before) ASSERT_TRUE(WriteFileAtomically(AlbumDir() + name, bytes));
  ASSERT_TRUE(WriteFileAtomically(Journal(), journal));
  Asked.clear();
  Start(QMessageBox::No);
  const std::string saved = TreeText();
  EXPECT_NE(saved, changed);
  Close();
  EXPECT_TRUE(fs::exists(Declined())) << "kept aside for one more start";
  Start(QMessageBox::No);
  EXPECT_EQ(TreeText(), saved);
  Close();
  EXPECT_EQ(Asked, (std::vector<std::string>{"Unsaved Albums", "Unsaved Albums"}));
  EXPECT_FALSE(fs::exists(Journal()));
  EXPECT_FALSE(fs::exists(Declined()));
  EXPECT_EQ(AlbumFiles(), before);
  CreateForm();
  EXPECT_EQ(Asked.size(), 2u) << "nothing left to offer";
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
