#pragma once
// What the five small dialogs share: a fixed border without title-bar buttons, tool tips on
// every control, the help speed button sbHelp and a few control makers.
#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;

namespace pv {

class TSmallDialog : public QDialog {
  Q_OBJECT
public:
  QToolButton* const sbHelp;

protected:
  enum TBorder { bsDialog, bsToolWindow };
  TSmallDialog(QWidget* owner, const QString& caption, QSize size, TBorder border = bsDialog);

  // F1 opens the help contents too (only some dialogs offer it).
  void HelpOnF1();

  QPushButton* MakeButton(const QString& text, const QString& hint);
  // A label showing data (a title, a caption, a path): it never widens the fixed dialog.
  QLabel* MakeDataLabel(const QString& hint);
};

// The red-on-white look of the labels that name what a dialog is about.
void MakeRedOnWhite(QLabel* label);
void MakeBold(QLabel* label);

} // namespace pv
