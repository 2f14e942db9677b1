// The grid of the selected album: a large album's order, selection, reorder and moves through
// the real window, its keys, and the albums that are not opened at all.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>

#include "dialogs/albumlistform.h"
#include "dialogs/delphotoform.h"
#include "organizer/captiondelegate.h"
#include "organizer/gridmodel.h"
#include "organizer/photogrid.h"
#include "widgets/imageview.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

constexpr int LargeCount = 5000;

class GridTest : public OrganizerTest {
protected:
  GridTest() { UseBase(); }

  // An album file of count photos "p0000.jpg"... captioned "Photo 0"...; no picture is made,
  // so its photos show blank frames.
  void WriteLargeAlbum(const std::string& fileName, const std::string& title, int position, int count)
  {
    TAlbum album;
    album.Title = title;
    album.Position = position;
    for (int i = 0; i < count; ++i) {
      auto photo = std::make_unique<TPhoto>();
      char name[16];
      std::snprintf(name, sizeof name, "p%04d.jpg", i);
      photo->ImageFile = name;
      photo->Caption = "Photo " + std::to_string(i);
      album.AddPhoto(std::move(photo));
    }
    ASSERT_TRUE(album.SaveToFile(AlbumDir() + fileName));
  }

  TPhotoGrid& Grid() const { return *Form->FPhotoGrid; }
  TPhotoGridModel& Model() const { return *Form->FGridModel; }
  bool GridShown() const { return Form->FRightPane->currentWidget() == Form->FPhotoGrid; }

  std::vector<std::string> GridFiles(int first, int count) const
  {
    std::vector<std::string> files;
    for (int row = first; row < first + count; ++row) files.push_back(Model().NodeAt(row)->Photo()->ImageFile);
    return files;
  }
  std::vector<int> SelectedRows() const
  {
    std::vector<int> rows;
    for (TTreeNode* photo : Grid().SelectedPhotos()) rows.push_back(Model().RowOf(photo));
    return rows;
  }
  // The image files of an album file as stored, in order.
  std::vector<std::string> StoredFiles(const std::string& fileName) const
  {
    const TAlbum album(AlbumDir() + fileName);
    std::vector<std::string> files;
    for (int i = 0; i < album.Project.Count(); ++i) files.push_back(album.Project.Photo(i)->ImageFile);
    return files;
  }
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = {})
  {
    const QModelIndex index = Model().index(row);
    Grid().scrollTo(index);
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, modifiers, Grid().visualRect(index).center());
  }
  // The grid's selection dropped at a photo of the grid, or on the tree at target.
  void DropSelection(QWidget* viewport, QPoint pos)
  {
    QMimeData mime;
    mime.setData(PhotosMimeType, QByteArray());
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
  }
  void DropOnGridRow(int row)
  {
    Grid().scrollTo(Model().index(row));
    DropSelection(Grid().viewport(), Grid().visualRect(Model().index(row)).center());
  }
  void DropOnTree(QTreeWidgetItem* target) { DropSelection(Tree().viewport(), Tree().visualItemRect(target).center()); }
};

TEST_F(GridTest, LargeAlbumInOrderReorderedMovedSavedAndReloaded)
{
  WriteLargeAlbum("20260101000000.alb", "Large", 0, LargeCount);
  WriteAlbum("20260101000001.alb", "Other", 1, {{"o1.jpg", "Other photo"}});
  CreateForm();
  Click(Album(0));
  ASSERT_TRUE(GridShown());
  ASSERT_EQ(Model().rowCount(), LargeCount);
  EXPECT_EQ(GridFiles(0, 3), (std::vector<std::string>{"p0000.jpg", "p0001.jpg", "p0002.jpg"}));
  EXPECT_EQ(Model().data(Model().index(4999), Qt::DisplayRole).toString(), "Photo 4999");

  // Ctrl adds single photos, Shift a run; the tree and the status bar follow the current one.
  ClickRow(10);
  ClickRow(4000, Qt::ControlModifier);
  ClickRow(4002, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{10, 4000, 4001, 4002}));
  EXPECT_EQ(Tree().Selected(), Model().NodeAt(4002));

  // Dropped on photo 2, they come before it in the order they had; they stay selected.
  DropOnGridRow(2);
  EXPECT_EQ(GridFiles(0, 7), (std::vector<std::string>{"p0000.jpg", "p0001.jpg", "p0010.jpg", "p4000.jpg",
                                                       "p4001.jpg", "p4002.jpg", "p0002.jpg"}));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_TRUE(Form->AlbumsChanged());

  // Dropped on another album they move there, after its own photo, through the Move/Copy choice.
  ClickRow(0);
  ClickRow(1, Qt::ShiftModifier);
  DropOnTree(Album(1));
  ASSERT_TRUE(Form->FPhotoMenu->isVisible());
  Form->FPhotoMenu->hide();
  Form->PhotoMove->trigger();
  EXPECT_EQ(Album(0)->PhotoCount(), LargeCount - 2);
  EXPECT_EQ(Captions(1), (std::vector<std::string>{"Other photo", "Photo 0", "Photo 1"}));

  ASSERT_TRUE(Form->SaveAlbums());
  const std::vector<std::string> large = StoredFiles("20260101000000.alb");
  ASSERT_EQ(large.size(), size_t(LargeCount - 2));
  EXPECT_EQ(std::vector<std::string>(large.begin(), large.begin() + 5),
            (std::vector<std::string>{"p0010.jpg", "p4000.jpg", "p4001.jpg", "p4002.jpg", "p0002.jpg"}));
  EXPECT_EQ(large.back(), "p4999.jpg");
  EXPECT_EQ(StoredFiles("20260101000001.alb"), (std::vector<std::string>{"o1.jpg", "p0000.jpg", "p0001.jpg"}));

  // A new window reads the same order back.
  Form.reset();
  CreateForm();
  Click(Album(0));
  EXPECT_EQ(GridFiles(0, 2), (std::vector<std::string>{"p0010.jpg", "p4000.jpg"}));
}

TEST_F(GridTest, KeysMoveOpenAndRemove)
{
  WriteAlbum("20260101000000.alb", "Summer", 0,
             {{"s1.jpg", "Beach"}, {"s2.jpg", ""}, {"s3.jpg", "Harbour"}, {"s4.jpg", "Dunes"}});
  CreateForm();
  Click(Album(0));
  ASSERT_TRUE(GridShown());
  Grid().setFocus();
  ASSERT_TRUE(Grid().hasFocus());
  ClickRow(0);
  // Every key from the first photo, the grid wide enough for all four in one row.
  struct TCase {
    Qt::Key Key;
    int From;
    int Current;
  };
  for (const TCase& test : {TCase{Qt::Key_Right, 0, 1}, TCase{Qt::Key_Left, 1, 0}, TCase{Qt::Key_End, 0, 3},
                            TCase{Qt::Key_Home, 3, 0}}) {
    Grid().setCurrentIndex(Model().index(test.From));
    QTest::keyClick(&Grid(), test.Key);
    EXPECT_EQ(Grid().currentIndex().row(), test.Current) << test.Key;
    EXPECT_EQ(Tree().Selected(), Model().NodeAt(test.Current)) << test.Key;
    EXPECT_EQ(Form->FStatusPanels[2]->text().toStdString(), Model().NodeAt(test.Current)->Photo()->ImageFile);
  }
  // The photo without a caption shows its file name, greyed, drawn as the tree draws it.
  EXPECT_NE(dynamic_cast<TCaptionDelegate*>(Grid().itemDelegate()), nullptr);
  struct TProbe : TCaptionDelegate {
    using TCaptionDelegate::TCaptionDelegate;
    using TCaptionDelegate::initStyleOption;
  } probe(nullptr, [this](const QModelIndex& index) { return Model().NodeAt(index.row()); });
  QStyleOptionViewItem option;
  option.initFrom(&Grid());
  probe.initStyleOption(&option, Model().index(1));
  EXPECT_EQ(option.text, "s2.jpg");
  EXPECT_EQ(option.palette.color(QPalette::Text), Grid().palette().color(QPalette::Disabled, QPalette::Text));

  // Delete on one photo asks as in the tree; Cancel keeps it.
  ClickRow(2);
  AnswerNext([this](QWidget* dialog) {
    auto* remove = qobject_cast<TDelPhotoForm*>(dialog);
    ASSERT_NE(remove, nullptr);
    Asked.push_back(remove->windowTitle().toStdString());
    remove->reject();
  });
  QTest::keySequence(&Grid(), QKeySequence::keyBindings(QKeySequence::Delete).value(0));
  EXPECT_EQ(Asked, std::vector<std::string>{"Remove Photo from Album"});
  EXPECT_EQ(Album(0)->PhotoCount(), 4);

  // On several it asks once for all of them; with the box ticked their images go too.
  ClickRow(3, Qt::ShiftModifier);
  ASSERT_EQ(SelectedRows(), (std::vector<int>{2, 3}));
  // The window is active again once the question is gone, and the keys go to the grid.
  QApplication::setActiveWindow(Form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  Grid().setFocus();
  AnswerNext([this](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    Asked.push_back(box->windowTitle().toStdString());
    AskedTexts.push_back(box->text().toStdString());
    box->checkBox()->setChecked(true);
    box->button(QMessageBox::Yes)->click();
  });
  QTest::keySequence(&Grid(), QKeySequence::keyBindings(QKeySequence::Delete).value(0));
  EXPECT_EQ(Asked.back(), "Remove Photos from Album");
  EXPECT_EQ(AskedTexts.back(), "Are you certain you want to remove these 2 photos from \"Summer\"?");
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Beach", ""}));
  EXPECT_EQ(Tree().Selected(), Photo(0, 1));
  // It is one step of the album history.
  Form->A_Undo->trigger();
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Beach", "", "Harbour", "Dunes"}));
  Form->A_Redo->trigger();
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Beach", ""}));

  // Enter shows the current photo in the editor, in the grid's place.
  Grid().setCurrentIndex(Model().index(0));
  QTest::keyClick(&Grid(), Qt::Key_Return);
  EXPECT_EQ(Form->FRightPane->currentWidget(), Form->FImgView);
  EXPECT_EQ(Form->ImageFile(), "s1.jpg");
  EXPECT_FALSE(Form->FImgView->Bitmap().Empty());
  // A click on the album leaves the photo for the grid again.
  Click(Album(0));
  EXPECT_TRUE(GridShown());

  // The removed photos' files go once the saved albums and no undo can need them.
  ASSERT_TRUE(Form->SaveAlbums());
  ASSERT_TRUE(Form->close());
  for (const std::string& gone : {ImageDir() + "s3.jpg", ThumbDir() + "s3.jpg", ImageDir() + "s4.jpg"})
    EXPECT_FALSE(fs::exists(gone)) << gone;
  EXPECT_TRUE(fs::exists(ImageDir() + "s1.jpg"));
}

TEST_F(GridTest, DropOnTheTreeAndTheMenuMoveOrCopy)
{
  struct TCase {
    const char* Name;
    bool Menu;  // the grid's menu and the album chooser, else a drop on the other album's photo
    bool Move;
    std::vector<std::string> Summer;
    std::vector<std::string> Winter;
  };
  const std::vector<TCase> cases{
      {"drop, move", false, true, {"Beach"}, {"Dunes", "Harbour", "Snow"}},
      {"drop, copy", false, false, {"Beach", "Dunes", "Harbour"}, {"Dunes", "Harbour", "Snow"}},
      {"menu, move", true, true, {"Beach"}, {"Snow", "Dunes", "Harbour"}},
      {"menu, copy", true, false, {"Beach", "Dunes", "Harbour"}, {"Snow", "Dunes", "Harbour"}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    Form.reset();
    fs::remove_all(Base());
    UseBase();
    WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}, {"s2.jpg", "Dunes"}, {"s3.jpg", "Harbour"}});
    WriteAlbum("20260101000001.alb", "Winter", 1, {{"w1.jpg", "Snow"}});
    CreateForm();
    Click(Album(0));
    ClickRow(1);
    ClickRow(2, Qt::ShiftModifier);
    if (test.Menu) {
      AnswerNext([](QWidget* dialog) {
        auto* chooser = qobject_cast<TAlbumListForm*>(dialog);
        ASSERT_NE(chooser, nullptr);
        chooser->lbAlbums->setCurrentRow(1);
        chooser->accept();
      });
      (test.Move ? Form->GridMove : Form->GridCopy)->trigger();
      EXPECT_TRUE(GridShown());
      EXPECT_EQ(Model().Album(), Album(0));
    } else {
      Tree().scrollToItem(Photo(1, 0));
      DropOnTree(Photo(1, 0));
      ASSERT_TRUE(Form->FPhotoMenu->isVisible());
      Form->FPhotoMenu->hide();
      (test.Move ? Form->PhotoMove : Form->PhotoCopy)->trigger();
    }
    EXPECT_EQ(Captions(0), test.Summer);
    EXPECT_EQ(Captions(1), test.Winter);
    // A copy has files of its own; the source's stay.
    EXPECT_TRUE(fs::exists(ImageDir() + "s2.jpg"));
    if (!test.Move) {
      const std::string copy = Photo(1, test.Menu ? 1 : 0)->Photo()->ImageFile;
      EXPECT_NE(copy, "s2.jpg");
      EXPECT_TRUE(fs::exists(ImageDir() + copy));
      EXPECT_TRUE(fs::exists(ThumbDir() + copy));
    }
  }
}

TEST_F(GridTest, AlbumsNeverOpenedKeepTheirPhotos)
{
  WriteAlbum("20260101000000.alb", "Summer", 0, {{"s1.jpg", "Beach"}, {"s2.jpg", "Dunes"}});
  WriteAlbum("20260101000001.alb", "Winter", 1, {{"w1.jpg", "Snow"}});
  CreateForm();
  // Nothing is read or made for an album before it is needed.
  EXPECT_EQ(Album(0)->childCount(), 0);
  EXPECT_EQ(Album(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

  // A rename marks the albums changed; the journal and the save carry every photo.
  Album(1)->setText(0, "Cold");
  ASSERT_TRUE(Form->AlbumsChanged());
  const TAlbumList journal = Form->TreeAlbums();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0]->Project.Count(), 2);
  EXPECT_EQ(journal[1]->Project.Count(), 1);
  ASSERT_TRUE(Form->SaveAlbums());
  EXPECT_EQ(StoredFiles("20260101000000.alb"), (std::vector<std::string>{"s1.jpg", "s2.jpg"}));
  EXPECT_EQ(StoredFiles("20260101000001.alb"), (std::vector<std::string>{"w1.jpg"}));
  EXPECT_EQ(TAlbum(AlbumDir() + "20260101000001.alb").Title, "Cold");

  // Opening the album in the tree makes its nodes; the duplicate search finds them unopened.
  EXPECT_EQ(Form->FindPhotoByFile("/elsewhere/W1.JPG"), Photo(1, 0));
  Tree().expandItem(Album(0));
  EXPECT_EQ(Captions(0), (std::vector<std::string>{"Beach", "Dunes"}));
}

} // namespace
} // namespace pv
