/*
 * Checks that the help contents open as a local file URL, and that a hint is split into tool tip
 * and status tip.
 */
#include <QAction>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "gui_main.h"
#include "widgets/help.h"
#include "widgets/hint.h"

namespace pv {
namespace {

TEST(HelpTest, OpensTheContentsPageBesideTheProgram)
{
  // Drops any URL left by an earlier test, so the check sees this call's.
  ForgetOpenedUrl();
  ShowHelpContents(nullptr);
  EXPECT_EQ(LastOpenedUrl(),
            QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/help/index.html"));
}

TEST(HintTest, ShortPartIsTheToolTipLongPartTheStatusTip)
{
  struct Case { const char *Hint, *Short, *Long; };
  // Only the first bar splits; a hint without one serves whole as both tips.
  for (const Case c : {Case{"Save|Save the albums", "Save", "Save the albums"},
                       Case{"Photo caption", "Photo caption", "Photo caption"},
                       Case{"A|B|C", "A", "B|C"}}) {
    QWidget widget;
    QAction action;
    SetHint(&widget, c.Hint);
    SetHint(&action, c.Hint);
    EXPECT_EQ(widget.toolTip(), c.Short);
    EXPECT_EQ(widget.statusTip(), c.Long);
    EXPECT_EQ(action.toolTip(), c.Short);
    EXPECT_EQ(action.statusTip(), c.Long);
  }
}

} // namespace
} // namespace pv
