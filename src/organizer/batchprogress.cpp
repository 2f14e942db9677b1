#include "organizer/batchprogress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pv {

TBatchProgress::TBatchProgress(QWidget* owner, int count)
    : QDialog(owner), lblCount(new QLabel(this)), lblName(new QLabel(this)), pbProgress(new QProgressBar(this)),
      btnCancel(new QPushButton(QStringLiteral("&Cancel"), this)), FCount(count)
{
  setWindowTitle(QStringLiteral("Adding Photos"));
  setWindowModality(Qt::WindowModal);
  setMinimumWidth(360);
  // A long name is cut in the middle rather than widening the window.
  lblName->setMinimumWidth(1);
  lblName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  pbProgress->setRange(0, count);
  connect(btnCancel, &QPushButton::clicked, this, &TBatchProgress::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblCount);
  layout->addWidget(lblName);
  layout->addWidget(pbProgress);
  layout->addLayout(buttons);
  Show(0, QString());
}

void TBatchProgress::Show(int done, const QString& name)
{
  lblCount->setText(QStringLiteral("%1 of %2 done").arg(done).arg(FCount));
  lblName->setText(fontMetrics().elidedText(name, Qt::ElideMiddle, lblName->width()));
  lblName->setToolTip(name);
  // Drawn with the window's next paint: the bar's own repaint at once made the whole window wait
  // for the album tree's layout, 40 ms at each step with a thousand albums.
  pbProgress->setUpdatesEnabled(false);
  pbProgress->setValue(done);
  pbProgress->setUpdatesEnabled(true);
}

void TBatchProgress::reject()
{
  if (FCancelled) return;
  FCancelled = true;
  btnCancel->setEnabled(false);
  lblCount->setText(lblCount->text() + QStringLiteral(" - stopping..."));
  emit Cancel();
}

} // namespace pv
