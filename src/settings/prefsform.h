#pragma once
// "Pictorvale Application Settings": the default scanner, the CD writer, the JPEG quality and
// the base storage folder. Edits one TPrefs and stores it only when the user confirms.
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "settings/prefs.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace pv {

class TSCSIDevice;

// The names of the installed scanner sources; empty when there is no scanner service, none
// while they are still being looked for (the caller then calls ScanSourcesFound when they are in).
using TScanSources = std::function<std::optional<std::vector<std::string>>()>;

class TPrefsForm : public QDialog {
  Q_OBJECT
public:
  // device is absent (null) when the drive layer did not start; defaultBase is the folder the
  // organizer uses while no base folder is set. device must outlive the dialog.
  TPrefsForm(QWidget* owner, TSCSIDevice* device, const std::string& defaultBase, TScanSources scanSources);
  ~TPrefsForm() override;

  QLabel* lblScanner;
  QComboBox* cbxScanners;
  QLabel* lblCDR;
  QComboBox* cbxCDR;
  QLabel* lblCDDesc;
  QSpinBox* udQuality;
  QLineEdit* edQuality;  // the up-down's own read-only text
  QPushButton* btnDirSelect;
  QLineEdit* edStorage;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QToolButton* sbHelp;
  QFileDialog* FFolderDialog;

  void btnDirSelectClick();
  // The scanner sources are in: the list shows them.
  void ScanSourcesFound();

public slots:
  void reject() override;
  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  void CreateControls();
  void FormCreate(const std::string& defaultBase);
  void FormActivate();
  void FormClose();
  void cbxCDRChange();
  void FillScanSources();

  std::unique_ptr<TPrefs> FPrefs;
  TSCSIDevice* FDevice;
  TScanSources FScanSources;
  std::vector<std::string> FCDDescriptions;
  bool FSaveOnClose = true;
  bool FActivated = false;
  bool FScanSourcesPending = false;  // the list says it is still looking
};

// Shows the dialog modally over parent. The writers are listed only when device's drive
// layer started. True when the user confirmed (the settings were then stored). Afterwards the
// caller re-reads "BaseDir": the user may have chosen another base folder.
bool ShowPrefsDialog(QWidget* parent, TSCSIDevice& device, const std::string& defaultBase,
                     TScanSources scanSources = {});

} // namespace pv
