/*
 * Builds a dialog that takes the size of a blank CD as up to three digits, starting from 650. The
 * constructor ties the entry to the Ok button and both buttons to the dialog's result; after an
 * accept, the caller reads the number through Megabytes.
 */
#include "cdcreate/cdsizeform.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace pv {

TCDSizeForm::TCDSizeForm(QWidget* owner)
    : TSmallDialog(owner, "Set CD-R Size", QSize(400, 190)),
      edCDSize(new QLineEdit("650", this)),
      btnOk(MakeButton("&Ok", "")),
      btnCancel(MakeButton("&Cancel", ""))
{
  const auto text = [this](const QString& line) {
    auto* label = new QLabel(line, this);
    label->setWordWrap(true);
    return label;
  };
  edCDSize->setMaxLength(3);
  // The pattern also matches an empty field, so that a new number can be typed; the textChanged
  // handler below, not the validator, is what holds back Ok then.
  edCDSize->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), edCDSize));
  edCDSize->setFixedWidth(50);
  btnOk->setDefault(true);
  // An empty entry has no size to take.
  connect(edCDSize, &QLineEdit::textChanged, this, [this](const QString& value) { btnOk->setEnabled(!value.isEmpty()); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(text("Pictorvale has been unable to detect a CD-R/RW drive on your system."), 0, 0, 1, 2);
  grid->addWidget(text("You can create a CD image (ISO) file, which can be written to a blank CD on another system."),
                  1, 0, 1, 2);
  grid->addWidget(text("Please enter the size, in megabytes, of the blank CD that will be used."), 2, 0);
  grid->addWidget(edCDSize, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  edCDSize->setFocus();
}

// With digits alone in the entry the result lies between 0 and 999; a typed "0" counts as an entry
// and gives 0.
int TCDSizeForm::Megabytes() const
{
  return edCDSize->text().toInt();
}

} // namespace pv
