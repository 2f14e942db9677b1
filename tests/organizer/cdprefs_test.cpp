// The CD window and the preferences dialog as the main window opens them.
#include <filesystem>

#include <QAction>
#include <QFileDialog>
#include <QPushButton>

#include "cdcreate/albumlistbox.h"
#include "cdcreate/cdform.h"
#include "cdcreate/cdsizeform.h"
#include "settings/prefsform.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

TEST_F(OrganizerTest, CreateCDSavesChangedAlbumsBeforeTheWindowLoadsThem)
{
  UseBase();
  WriteAlbum("a.alb", "Summer", 0, {{"s1.jpg", "Beach"}});
  CreateForm();
  EXPECT_TRUE(Form->A_CreateCD->isEnabled());
  Form->A_NewAlbum->trigger();
  ASSERT_TRUE(Form->AlbumsChanged());

  std::vector<std::string> listed;
  // Without a writer the window first asks for the disc size; then it shows its album list.
  std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
    if (auto* size = qobject_cast<TCDSizeForm*>(dialog)) {
      size->reject();
      AnswerNext(answer);
      return;
    }
    auto* cd = qobject_cast<TCDForm*>(dialog);
    ASSERT_NE(cd, nullptr);
    for (const TAlbum* album : cd->LBAlbums->Albums()) listed.push_back(album->Title);
    cd->reject();
  };
  AnswerNext(answer);
  Form->A_CreateCD->trigger();

  EXPECT_FALSE(Form->AlbumsChanged());
  EXPECT_EQ(listed, (std::vector<std::string>{"Summer", "New Album"}));
}

TEST_F(OrganizerTest, PreferencesSwitchToTheChosenBaseFolder)
{
  UseBase();
  WriteAlbum("a.alb", "Here", 0, {});
  TTempFolder other;
  UseBase(other.Path() + "/");
  WriteAlbum("b.alb", "There", 0, {}, other.Path() + "/");
  UseBase();
  CreateForm();
  ASSERT_TRUE(Form->FilePrefs->isEnabled());

  AnswerNext([&](QWidget* dialog) {
    auto* prefs = qobject_cast<TPrefsForm*>(dialog);
    ASSERT_NE(prefs, nullptr);
    AnswerNext([&](QWidget* chooser) {
      auto* folders = qobject_cast<QFileDialog*>(chooser);
      ASSERT_NE(folders, nullptr);
      // Accepted without a pick, the chooser answers with the folder it shows.
      folders->setDirectory(QString::fromStdString(other.Path()));
      static_cast<QDialog*>(folders)->accept();
    });
    prefs->btnDirSelect->click();
    prefs->btnOk->click();
  });
  Form->FilePrefs->trigger();

  EXPECT_EQ(Form->AlbumDir(), WithSeparator(other.Path()) + "Albums/");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"There"}));
}

} // namespace
} // namespace pv
