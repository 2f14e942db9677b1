/*
 * Checks the album chooser by building it with a list of titles and driving it with keys and
 * mouse. The chosen title is read from lblAlbumName, which follows the current row of the list,
 * and the dialog result tells whether the choice was confirmed. Tests that send input show the
 * form first.
 */
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/albumlistform.h"

namespace pv {
namespace {

const QStringList Titles{"Summer", "Winter", "Family"};

TEST(AlbumListFormTest, FirstAlbumIsChosenAtStart)
{
  TAlbumListForm form(nullptr, Titles, QString());
  EXPECT_EQ(form.lbAlbums->count(), 3);
  EXPECT_EQ(form.lbAlbums->currentRow(), 0);
  EXPECT_EQ(form.lblAlbumName->text(), "Summer");
  EXPECT_TRUE(form.btnOk->isEnabled());
  EXPECT_EQ(form.lbAlbums->toolTip(), "Avaliable albums");
  EXPECT_EQ(form.lbAlbums->size(), QSize(233, 241));
  EXPECT_TRUE(form.windowFlags() & Qt::Tool);
}

TEST(AlbumListFormTest, CaptionTextReplacesTheCaption)
{
  TAlbumListForm form(nullptr, Titles, QStringLiteral("Move Photo"));
  EXPECT_EQ(form.windowTitle(), "Move Photo");
}

// Down moves from row 0 to row 1. Return goes to the list, not to the button, and must still
// accept the form without changing the choice.
TEST(AlbumListFormTest, SelectionFollowsClicksAndKeys)
{
  TAlbumListForm form(nullptr, Titles, QString());
  ShowActive(form);
  QTest::keyClick(form.lbAlbums, Qt::Key_Down);
  EXPECT_EQ(form.lblAlbumName->text(), "Winter");
  QTest::keyClick(form.lbAlbums, Qt::Key_Return);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.lblAlbumName->text(), "Winter");
}

TEST(AlbumListFormTest, DoubleClickChoosesAndCloses)
{
  TAlbumListForm form(nullptr, Titles, QString());
  ShowActive(form);
  // Item rectangles are in viewport coordinates, so the clicks go to the viewport and not to the
  // list widget.
  const QRect item = form.lbAlbums->visualItemRect(form.lbAlbums->item(2));
  QTest::mouseClick(form.lbAlbums->viewport(), Qt::LeftButton, {}, item.center());
  QTest::mouseDClick(form.lbAlbums->viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.lblAlbumName->text(), "Family");
}

// An empty list leaves no title to return, so Return must not close the form; Escape remains as
// the way out.
TEST(AlbumListFormTest, WithoutAlbumsOkIsDisabled)
{
  TAlbumListForm form(nullptr, QStringList(), QString());
  EXPECT_FALSE(form.btnOk->isEnabled());
  EXPECT_TRUE(form.lblAlbumName->text().isEmpty());
  ShowActive(form);
  PressKey(form, Qt::Key_Return);
  EXPECT_TRUE(form.isVisible());
  PressKey(form, Qt::Key_Escape);
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

} // namespace
} // namespace pv
