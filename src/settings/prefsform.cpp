/*
 * Runs the settings dialog over a TPrefs that it owns from FormCreate to FormClose. The
 * constructor builds the controls, then loads the settings and fills the drive list; the scanner
 * list waits until the dialog has been shown and may arrive later through ScanSourcesFound. Ok and
 * Cancel both end in done, which calls FormClose to copy the controls back, save if FSaveOnClose
 * is still set, and drop the TPrefs. Handlers that write to FPrefs need it alive, so code that
 * fills controls blocks their signals.
 */
#include "settings/prefsform.h"

#include <algorithm>

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "device/scsidevice.h"
#include "widgets/help.h"
#include "widgets/hint.h"
#include "widgets/programicons.h"

namespace pv {

namespace {

// " VENDOR  PRODUCT         REV" (the entry from its ninth character: fixed fields of 8, 16
// and 4 characters) as words: "VENDOR PRODUCT REV".
std::string WriterDescription(const std::string& entryTail)
{
  // Cuts out one fixed-width field and trims its spaces. A start past the end or an all-blank
  // field gives an empty text, which the loop below skips, so no double spaces arise.
  const auto field = [&entryTail](size_t start, size_t length) {
    if (start >= entryTail.size()) return std::string();
    std::string text = entryTail.substr(start, length);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  };
  std::string description;
  // Position 0 is the space after the drive text, so the vendor starts at 1, the product at 1 + 8
  // = 9 and the revision at 9 + 16 = 25; whatever follows from 29 on is kept as a last part.
  for (const std::string& part : {field(1, 8), field(9, 16), field(25, 4), field(29, std::string::npos)})
    if (!part.empty()) description += (description.empty() ? "" : " ") + part;
  return description;
}

} // namespace

TPrefsForm::TPrefsForm(QWidget* owner, TSCSIDevice* device, const std::string& defaultBase, TScanSources scanSources)
    : QDialog(owner), FDevice(device), FScanSources(std::move(scanSources))
{
  // The controls must exist first, because FormCreate fills them and sets the folder dialog's
  // start.
  CreateControls();
  FormCreate(defaultBase);
}

TPrefsForm::~TPrefsForm() = default;

void TPrefsForm::CreateControls()
{
  setWindowTitle("Pictorvale Application Settings");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

  lblScanner = new QLabel("Scanner:");
  cbxScanners = new QComboBox;
  SetHint(cbxScanners, "Select your default scanner");
  lblCDR = new QLabel("CD-Writer:");
  cbxCDR = new QComboBox;
  SetHint(cbxCDR, "Select your CD-R/RW drive");
  lblCDDesc = new QLabel;
  lblCDDesc->setTextFormat(Qt::PlainText);
  // With its width ignored, a long drive description cannot widen the dialog; the minimum height
  // keeps the row's space while the label is empty, as it is when the fixed size is worked out.
  lblCDDesc->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lblCDDesc->setMinimumHeight(lblCDDesc->fontMetrics().height());
  udQuality = new QSpinBox;
  // Steps 1 to 10 stand for a quality of 10 to 100; the handler and FormClose multiply by ten.
  udQuality->setRange(1, 10);
  udQuality->setValue(10);
  SetHint(udQuality, "Adjust JPEG image quality");
  // The spin box's own inner edit field: read-only, it takes no typing, while the arrows still
  // step the value.
  edQuality = udQuality->findChild<QLineEdit*>();
  edQuality->setReadOnly(true);
  btnDirSelect = new QPushButton("Select...");
  SetHint(btnDirSelect, "Choose a folder for storing images and albums");
  edStorage = new QLineEdit;
  edStorage->setReadOnly(true);
  QPalette face = edStorage->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  edStorage->setPalette(face);
  btnOk = new QPushButton("&Ok");
  btnOk->setDefault(true);
  SetHint(btnOk, "Accept preferences");
  btnCancel = new QPushButton("&Cancel");
  // Enter presses OK wherever the focus is, never the focused button.
  btnDirSelect->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  SetHint(btnCancel, "Close without changing preferences");
  sbHelp = new QToolButton;
  sbHelp->setIcon(ProgramIcon("help"));
  sbHelp->setAutoRaise(true);
  sbHelp->setFocusPolicy(Qt::NoFocus);
  SetHint(sbHelp, "Pictorvale Help|Pictorvale Help");

  FFolderDialog = new QFileDialog(this, "Base Storage Folder");
  FFolderDialog->setFileMode(QFileDialog::Directory);
  FFolderDialog->setOption(QFileDialog::ShowDirsOnly);

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblScanner, 0, 0);
  grid->addWidget(cbxScanners, 0, 1, 1, 2);
  grid->addWidget(lblCDR, 1, 0);
  grid->addWidget(cbxCDR, 1, 1, 1, 2);
  // The writer's vendor, model and revision on a line of their own, so they show in full.
  grid->addWidget(lblCDDesc, 2, 0, 1, 3);
  auto* quality = new QHBoxLayout;
  quality->addWidget(new QLabel("JPEG Image Quality:"));
  quality->addWidget(udQuality);
  quality->addStretch();
  grid->addLayout(quality, 3, 0, 1, 3);
  grid->addWidget(new QLabel("\"Base\" Storage Folder:"), 4, 0, 1, 2);
  grid->addWidget(btnDirSelect, 4, 2);
  grid->addWidget(edStorage, 5, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbHelp);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 6, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  // The classic 307 x 221, grown where the fonts need more.
  setFixedSize(std::max(307, sizeHint().width()), std::max(221, sizeHint().height()));

  connect(cbxCDR, &QComboBox::currentIndexChanged, this, &TPrefsForm::cbxCDRChange);
  connect(cbxScanners, &QComboBox::currentIndexChanged, this,
          [this] { FPrefs->ScanSource = cbxScanners->currentText().toStdString(); });
  connect(udQuality, &QSpinBox::valueChanged, this, [this](int position) { FPrefs->Quality = position * 10; });
  connect(btnDirSelect, &QPushButton::clicked, this, &TPrefsForm::btnDirSelectClick);
  connect(btnOk, &QPushButton::clicked, this, [this] {
    // Must be set before accept, which reaches FormClose through done before it returns.
    FSaveOnClose = true;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &TPrefsForm::reject);
  connect(sbHelp, &QToolButton::clicked, this, [this] { ShowHelpContents(this); });
}

void TPrefsForm::FormCreate(const std::string& defaultBase)
{
  FActivated = false;
  FSaveOnClose = true;
  FPrefs = std::make_unique<TPrefs>();
  const std::string start = FPrefs->BaseDir.empty() ? defaultBase : FPrefs->BaseDir;
  FFolderDialog->setDirectory(QString::fromStdString(start));
  edStorage->setText(QString::fromStdString(start));
  lblCDDesc->clear();
  {
    // Only the user's turns of the up-down change the setting.
    const QSignalBlocker quiet(udQuality);
    // Whole division drops the units, so 85 shows as 8; the spin box's range turns a 0 into 1.
    udQuality->setValue(FPrefs->Quality / 10);
  }

  // The pointer is null when the disc engine is not initialized; the drive choice is then greyed
  // out, as for an empty device list.
  if (!FDevice || FDevice->DeviceList.empty()) {
    cbxCDR->setEnabled(false);
    lblCDR->setEnabled(false);
    return;
  }
  int chosen = -1;
  // A copy, so the loop walks a list of its own while SelectDevice works on the device.
  const std::vector<std::string> entries = FDevice->DeviceList;
  for (const std::string& entry : entries) {
    // Selection comes first because Capabilities is read from the device, not from the entry.
    FDevice->SelectDevice(entry);
    if (!(FDevice->Capabilities & capWriteCDR)) continue;
    const std::string drive = DriveTextOf(entry);
    // The first item added to an empty combo box becomes current and would call cbxCDRChange
    // before its description is stored.
    const QSignalBlocker quiet(cbxCDR);
    cbxCDR->addItem(QString::fromStdString(drive));
    // Descriptions are added in step with the combo box items, so an item's index also finds its
    // description; entries that cannot write are left out of both.
    FCDDescriptions.push_back(drive + " " + WriterDescription(entry.size() > 8 ? entry.substr(8) : std::string()));
    if (drive == FPrefs->CDRDrive) chosen = cbxCDR->count() - 1;
  }
  if (cbxCDR->count() == 0) {
    cbxCDR->setEnabled(false);
    lblCDR->setEnabled(false);
    return;
  }
  {
    const QSignalBlocker quiet(cbxCDR);
    // A stored drive that is no longer among the writers gives way to the first one found.
    cbxCDR->setCurrentIndex(chosen >= 0 ? chosen : 0);
  }
  // The blocked signal did not update the description line, so it is filled by a direct call.
  cbxCDRChange();
}

void TPrefsForm::cbxCDRChange()
{
  const int index = cbxCDR->currentIndex();
  const QString description = index >= 0 && index < static_cast<int>(FCDDescriptions.size())
                                  ? QString::fromStdString(FCDDescriptions[static_cast<size_t>(index)])
                                  : QString();
  // Too long for the line (large fonts): the middle gives way, the whole text is in the tooltip.
  const int room = width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
  lblCDDesc->setText(lblCDDesc->fontMetrics().elidedText(description, Qt::ElideMiddle, room));
  lblCDDesc->setToolTip(description);
}

void TPrefsForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // A zero timer runs once control is back in the event loop, so the scanner query does not hold
  // up the show event.
  if (!FActivated) QTimer::singleShot(0, this, &TPrefsForm::FormActivate);
}

void TPrefsForm::FormActivate()
{
  // The timer may fire after the dialog has closed and FPrefs is gone, or a second time if the
  // dialog was shown twice before the first one ran.
  if (FActivated || !FPrefs) return;
  FActivated = true;
  FillScanSources();
}

void TPrefsForm::ScanSourcesFound()
{
  // Before activation there is nothing to do: FormActivate asks for the list itself.
  if (FActivated) FillScanSources();
}

void TPrefsForm::FillScanSources()
{
  if (!FScanSources || !FPrefs) return;
  // No value means the search is still running; an empty list means it ended without finding a
  // scanner.
  const std::optional<std::vector<std::string>> names = FScanSources();
  // Clearing and adding items changes the current index, and the handler would overwrite
  // ScanSource before it is compared below.
  const QSignalBlocker quiet(cbxScanners);
  cbxScanners->clear();
  // Tells FormClose that the combo box holds only the waiting text, which must not be saved as a
  // scanner name.
  FScanSourcesPending = !names;
  cbxScanners->setEnabled(names.has_value());
  if (!names) {
    cbxScanners->addItem("Looking for scanners...");
    return;
  }
  if (names->empty()) return;
  // With no stored source the first scanner is chosen; a stored one that is not in the list leaves
  // -1, which selects nothing.
  int selected = FPrefs->ScanSource.empty() ? 0 : -1;
  for (const std::string& name : *names) {
    if (name == FPrefs->ScanSource) selected = cbxScanners->count();
    cbxScanners->addItem(QString::fromStdString(name));
  }
  cbxScanners->setCurrentIndex(selected);
}

void TPrefsForm::btnDirSelectClick()
{
  if (FFolderDialog->exec() != QDialog::Accepted || FFolderDialog->selectedFiles().isEmpty()) return;
  const QString folder = FFolderDialog->selectedFiles().front();
  FPrefs->BaseDir = folder.toStdString();
  edStorage->setText(folder);
}

void TPrefsForm::reject()
{
  // The flag must fall before the base call, which leads to done and so to FormClose.
  FSaveOnClose = false;
  QDialog::reject();
}

void TPrefsForm::done(int result)
{
  // Accepting and rejecting both pass through here, so the settings are already saved or dropped
  // when exec returns.
  FormClose();
  QDialog::done(result);
}

void TPrefsForm::FormClose()
{
  if (!FPrefs) return;
  // With devices present but no writer among them the combo box is empty, and so is the saved
  // drive.
  if (FDevice && !FDevice->DeviceList.empty()) FPrefs->CDRDrive = cbxCDR->currentText().toStdString();
  else FPrefs->CDRDrive.clear();
  // Closed before the list came in: the stored source stays.
  if (!FScanSourcesPending)
    FPrefs->ScanSource = cbxScanners->count() > 0 ? cbxScanners->currentText().toStdString() : std::string();
  FPrefs->Quality = udQuality->value() * 10;
  if (FSaveOnClose) FPrefs->Save();
  // Dropping the settings makes a second FormClose return at once and stops a late FormActivate or
  // FillScanSources.
  FPrefs.reset();
}

void TPrefsForm::keyReleaseEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F1) ShowHelpContents(this);
  QDialog::keyReleaseEvent(event);
}

bool ShowPrefsDialog(QWidget* parent, TSCSIDevice& device, const std::string& defaultBase, TScanSources scanSources)
{
  // The form lives only for this call, and exec blocks until it closes; true means that Ok was
  // pressed and FormClose has called Save.
  TPrefsForm form(parent, device.ASPIInitialized() ? &device : nullptr, defaultBase, std::move(scanSources));
  return form.exec() == QDialog::Accepted;
}

} // namespace pv
