#pragma once
// The one progress window of a batch of photos: how many are in, the file in hand, and Cancel.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pv {

class TBatchProgress : public QDialog {
  Q_OBJECT
public:
  TBatchProgress(QWidget* owner, int count);

  // done photos are through; name is the file in hand (empty at the end).
  void Show(int done, const QString& name);
  bool Cancelled() const { return FCancelled; }

  QLabel* const lblCount;
  QLabel* const lblName;
  QProgressBar* const pbProgress;
  QPushButton* const btnCancel;

signals:
  void Cancel();

protected:
  // Esc and the window's close button cancel as the button does; the window itself stays
  // until the files in hand are finished.
  void reject() override;

private:
  int FCount;
  bool FCancelled = false;
};

} // namespace pv
