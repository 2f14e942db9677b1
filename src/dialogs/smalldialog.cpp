/*
 * Common base for dialogs with a fixed frame: the constructor sets frame, caption and size and
 * creates the help button, which a derived dialog then places in its own layout. The control
 * makers return children of the dialog with their hint attached. The two free functions restyle an
 * existing label.
 */
#include "dialogs/smalldialog.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "widgets/help.h"
#include "widgets/hint.h"
#include "widgets/programicons.h"

namespace pv {

TSmallDialog::TSmallDialog(QWidget* owner, const QString& caption, QSize size, TBorder border)
    : QDialog(owner), sbHelp(new QToolButton(this))
{
  // CustomizeWindowHint switches off the default title-bar buttons, so just the hints named here
  // remain.
  setWindowFlags((border == bsToolWindow ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(caption);
  setFixedSize(size);

  sbHelp->setIcon(ProgramIcon("help"));
  sbHelp->setAutoRaise(true);
  sbHelp->setFocusPolicy(Qt::NoFocus);
  SetHint(sbHelp, QStringLiteral("Pictorvale Help|Pictorvale Help"));
  connect(sbHelp, &QToolButton::clicked, this, [this] { ShowHelpContents(this); });
}

void TSmallDialog::HelpOnF1()
{
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [this] { ShowHelpContents(this); });
}

QPushButton* TSmallDialog::MakeButton(const QString& text, const QString& hint)
{
  auto* button = new QPushButton(text, this);
  SetHint(button, hint);
  return button;
}

QLabel* TSmallDialog::MakeDataLabel(const QString& hint)
{
  auto* label = new QLabel(this);
  // Plain text keeps a caption or path that contains markup characters from being rendered as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  SetHint(label, hint);
  return label;
}

void MakeRedOnWhite(QLabel* label)
{
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  palette.setColor(QPalette::Window, Qt::white);
  label->setPalette(palette);
  // Without this the label paints no background and the white Window colour stays invisible.
  label->setAutoFillBackground(true);
}

void MakeBold(QLabel* label)
{
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
}

} // namespace pv
