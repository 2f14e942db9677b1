// SANE as the scanner: each operation starts SANE, opens what it needs and ends SANE again, so
// nothing stays loaded between scans.
#ifndef _WIN32
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include "organizer/scanframe.h"
#include "organizer/scanner.h"

namespace pv {

namespace {

// sane_init ... sane_exit around one operation.
class TSaneSession {
public:
  // The null arguments ask for no version number and supply no callback for passwords.
  TSaneSession() { FStatus = sane_init(nullptr, nullptr); }
  ~TSaneSession()
  {
    // A failed start has nothing to end.
    if (FStatus == SANE_STATUS_GOOD) sane_exit();
  }
  // A copy would end SANE a second time.
  TSaneSession(const TSaneSession&) = delete;
  TSaneSession& operator=(const TSaneSession&) = delete;
  SANE_Status Status() const { return FStatus; }

private:
  SANE_Status FStatus;
};

// Keeps a device open for one scope. Declare it after the session: destruction runs backwards, and
// the device must be closed before sane_exit.
class TSaneDevice {
public:
  explicit TSaneDevice(const std::string& name) { FStatus = sane_open(name.c_str(), &FHandle); }
  ~TSaneDevice()
  {
    if (FStatus == SANE_STATUS_GOOD) {
      // SANE expects a cancel to finish a scan even after its last frame, so it comes before
      // closing on every path.
      sane_cancel(FHandle);
      sane_close(FHandle);
    }
  }
  TSaneDevice(const TSaneDevice&) = delete;
  TSaneDevice& operator=(const TSaneDevice&) = delete;
  SANE_Status Status() const { return FStatus; }
  SANE_Handle Handle() const { return FHandle; }

private:
  SANE_Handle FHandle = nullptr;
  SANE_Status FStatus;
};

std::string StatusText(const char* what, SANE_Status status)
{
  return std::string(what) + ": " + sane_strstatus(status);
}

// The options a user picks before a scan; everything else keeps the device's default.
constexpr const char* MainOptions[] = {SANE_NAME_SCAN_SOURCE, SANE_NAME_SCAN_MODE, SANE_NAME_SCAN_RESOLUTION};

// One main option of the device and the control that edits it.
struct TOptionControl {
  // The option's number on the open device, as SANE's calls take it.
  SANE_Int Index;
  // Owned by the dialog, so it must be read before AskOptions returns.
  QWidget* Control;
};

// Option 0 holds the number of options, itself included: with a count of 12 the search runs from 1
// to 11. Gives -1 if the count cannot be read or no option has the name.
SANE_Int FindOption(SANE_Handle handle, const char* name)
{
  SANE_Int count = 0;
  if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (d && d->name && std::strcmp(d->name, name) == 0) return i;
  }
  return -1;
}

// Accepts strings and single numbers that are active and can be set. An array of four words has a
// size of 16 bytes and is refused, since MakeControl and StoreControl pass a buffer of one word
// for a number.
bool Editable(const SANE_Option_Descriptor* d)
{
  return d && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) && d->size > 0 &&
         (d->type == SANE_TYPE_STRING || ((d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
                                          d->size == SANE_Int(sizeof(SANE_Word))));
}

// SANE's fixed numbers count in 65536ths: the word 4915200 stands for 75.
double WordValue(SANE_Value_Type type, SANE_Word word)
{
  return type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
}

// Builds a control showing the option's present value; d must have passed Editable. Null, for an
// unreadable value or a string without a list of choices, makes AskOptions leave the option out
// and the device keep its value.
QWidget* MakeControl(SANE_Handle handle, SANE_Int index, const SANE_Option_Descriptor* d)
{
  if (d->type == SANE_TYPE_STRING) {
    // The extra byte keeps the text terminated even if the device fills its whole size.
    std::vector<char> value(std::size_t(d->size) + 1, '\0');
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
      return nullptr;
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return nullptr;
    auto* box = new QComboBox;
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) box->addItem(QString::fromUtf8(*s));
    box->setCurrentText(QString::fromUtf8(value.data()));
    return box;
  }
  SANE_Word word = 0;
  if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD) return nullptr;
  if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
    auto* box = new QComboBox;
    const SANE_Word* list = d->constraint.word_list;
    // The first word is the count: in {3, 75, 150, 300} the choices are entries 1 to 3. Each item
    // keeps its raw word, so storing it needs no conversion back from the label.
    for (SANE_Word i = 1; list && i <= list[0]; ++i) box->addItem(QString::number(WordValue(d->type, list[i])), list[i]);
    // A present value missing from the list gives -1, and the first choice is taken instead.
    box->setCurrentIndex(std::max(0, box->findData(word)));
    return box;
  }
  auto* spin = new QDoubleSpinBox;
  spin->setDecimals(d->type == SANE_TYPE_FIXED ? 2 : 0);
  if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
    spin->setRange(WordValue(d->type, d->constraint.range->min), WordValue(d->type, d->constraint.range->max));
    if (d->constraint.range->quant > 0) spin->setSingleStep(WordValue(d->type, d->constraint.range->quant));
  } else {
    // Without this the spin box would keep its default range and clip the value set below.
    spin->setRange(-1e6, 1e6);
  }
  spin->setValue(WordValue(d->type, word));
  return spin;
}

void StoreControl(SANE_Handle handle, const TOptionControl& option)
{
  // Setting one option may switch others off (a mode without resolutions, say).
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, option.Index);
  if (!Editable(d)) return;
  if (auto* box = qobject_cast<QComboBox*>(option.Control)) {
    if (d->type == SANE_TYPE_STRING) {
      std::vector<char> value(std::size_t(d->size), '\0');
      const QByteArray text = box->currentText().toUtf8();
      // Copies at most one byte less than the option's size, so the last zero stays: a size of 8
      // takes 7 bytes of text. Editable has ruled out a size of 0, for which the subtraction would
      // wrap.
      std::memcpy(value.data(), text.constData(), std::min<std::size_t>(text.size(), value.size() - 1));
      sane_control_option(handle, option.Index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    } else {
      SANE_Word word = box->currentData().toInt();
      sane_control_option(handle, option.Index, SANE_ACTION_SET_VALUE, &word, nullptr);
    }
  } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(option.Control)) {
    // The reverse of WordValue: 75.5 becomes 4947968 for a fixed option.
    SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(spin->value()) : SANE_Word(spin->value());
    sane_control_option(handle, option.Index, SANE_ACTION_SET_VALUE, &word, nullptr);
  }
}

// The source's own user interface: its main options, then Scan or Cancel.
bool AskOptions(SANE_Handle handle, const std::string& source, QWidget* parent)
{
  QDialog dialog(parent);
  dialog.setObjectName("ScanOptions");
  dialog.setWindowTitle("Scan");
  auto* form = new QFormLayout(&dialog);
  form->addRow("Scanner:", new QLabel(QString::fromStdString(source)));
  std::vector<TOptionControl> options;
  for (const char* name : MainOptions) {
    const SANE_Int index = FindOption(handle, name);
    // Neither -1 for a missing option nor 0, the option count, may be offered.
    const SANE_Option_Descriptor* d = index > 0 ? sane_get_option_descriptor(handle, index) : nullptr;
    if (!Editable(d)) continue;
    if (QWidget* control = MakeControl(handle, index, d)) {
      control->setObjectName(name);
      form->addRow(QString::fromUtf8(d->title && *d->title ? d->title : name) + ":", control);
      options.push_back({index, control});
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("&Scan");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Stored in the order of MainOptions, source before mode before resolution, because an earlier
  // choice can change what the later options allow. After Cancel nothing is stored.
  for (const TOptionControl& option : options) StoreControl(handle, option);
  return true;
}

TScanChannels ChannelsOf(SANE_Frame format)
{
  switch (format) {
  case SANE_FRAME_RGB: return TScanChannels::Rgb;
  case SANE_FRAME_RED: return TScanChannels::Red;
  case SANE_FRAME_GREEN: return TScanChannels::Green;
  case SANE_FRAME_BLUE: return TScanChannels::Blue;
  default: return TScanChannels::Gray;
  }
}

// Vendor and model name a device; two alike (or one without them) add the device name.
std::vector<TScanSource> SourcesOf(const SANE_Device** devices)
{
  std::vector<TScanSource> sources;
  std::map<std::string, int> uses;
  for (; devices && *devices; ++devices) {
    const SANE_Device& d = **devices;
    if (!d.name || !*d.name) continue;
    std::string label = d.vendor && *d.vendor ? d.vendor : "";
    if (d.model && *d.model) label += (label.empty() ? "" : " ") + std::string(d.model);
    // The strings are copied, as the device list belongs to SANE and ends with the session.
    sources.push_back({d.name, label});
    ++uses[label];
  }
  // Runs once all labels are counted. Two devices labelled "X 100" and named "usb:1" and "usb:2"
  // become "X 100 (usb:1)" and "X 100 (usb:2)".
  for (TScanSource& source : sources)
    if (source.Label.empty()) source.Label = source.Name;
    else if (uses[source.Label] > 1) source.Label += " (" + source.Name + ")";
  return sources;
}

// What a scan on the worker thread has read so far, for the progress bar.
struct TScanProgress {
  // Atomic because the worker writes while the window's timer reads.
  std::atomic<std::int64_t> Read{0};
  std::atomic<std::int64_t> Expected{0};  // 0 while unknown
};

class TSaneScanner : public TScanner {
public:
  // SANE asks the opposite question, whether to list local devices only, so the flag is turned
  // round. A failure gives an empty list and sets no error text.
  std::vector<TScanSource> Sources(bool network) override
  {
    TSaneSession session;
    const SANE_Device** devices = nullptr;
    if (session.Status() != SANE_STATUS_GOOD ||
        sane_get_devices(&devices, network ? SANE_FALSE : SANE_TRUE) != SANE_STATUS_GOOD)
      return {};
    return SourcesOf(devices);
  }

  // An empty source means the first local device. Leaving the options dialog with Cancel returns
  // false with an empty error text, which tells it from a failure; image changes only on success.
  bool Acquire(const std::string& source, QWidget* parent, TBitmap32& image) override
  {
    FLastError.clear();
    TSaneSession session;
    if (session.Status() != SANE_STATUS_GOOD) return Fail(StatusText("Starting SANE", session.Status()));
    std::string name = source;
    if (name.empty()) {
      const SANE_Device** devices = nullptr;
      if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices || !*devices || !(*devices)->name)
        return Fail("No scanner was found.");
      name = (*devices)->name;
    }
    TSaneDevice device(name);
    if (device.Status() != SANE_STATUS_GOOD) return Fail(StatusText(("Opening " + name).c_str(), device.Status()));
    if (!AskOptions(device.Handle(), name, parent)) return false;
    return ScanWithProgress(device.Handle(), parent, image);
  }

private:
  // Also called on the worker thread. The window's thread leaves FLastError alone until it has
  // joined the worker.
  bool Fail(const std::string& error)
  {
    FLastError = error;
    return false;
  }

  // The scan runs on a worker thread while the window stays live behind a progress dialog;
  // Cancel asks the device to stop, which ends its next read.
  bool ScanWithProgress(SANE_Handle handle, QWidget* parent, TBitmap32& image)
  {
    TScanProgress progress;
    std::atomic<bool> finished{false};
    bool ok = false;
    bool cancelled = false;
    TBitmap32 scanned;
    // A range of 0 to 0 shows a busy bar until the size is known.
    QProgressDialog dialog("Scanning...", "Cancel", 0, 0, parent);
    dialog.setObjectName("ScanProgress");
    dialog.setWindowTitle("Scan");
    dialog.setWindowModality(Qt::WindowModal);
    // Otherwise the dialog would reset and close itself on reaching its maximum, which can happen
    // before the worker ends.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumDuration(0);
    // The Cancel button, Escape and closing the dialog all ask the device to stop.
    const auto cancel = [&] {
      // One cancel can arrive by more than one signal, and after the worker has ended there is
      // nothing left to stop.
      if (cancelled || finished) return;
      cancelled = true;
      dialog.setLabelText("Cancelling...");
      // Cancelling hides a progress dialog; it is shown again until the device has really stopped.
      dialog.show();
      sane_cancel(handle);
    };
    QObject::connect(&dialog, &QProgressDialog::canceled, cancel);
    QObject::connect(&dialog, &QDialog::rejected, cancel);
    QEventLoop loop;
    QTimer poll;
    poll.callOnTimeout([&] {
      // Even after a cancel the loop waits for the worker, which still uses the handle and the
      // locals of this method.
      if (finished) {
        loop.quit();
        return;
      }
      const std::int64_t expected = progress.Expected;
      if (expected > 0) {
        dialog.setMaximum(1000);
        // Progress in thousandths: 2500000 of 10000000 bytes gives 250. The cap holds the bar at
        // its maximum.
        dialog.setValue(int(std::min<std::int64_t>(progress.Read * 1000 / expected, 1000)));
      }
    });
    std::thread worker([&] {
      ok = Scan(handle, scanned, progress);
      // Set last, once the result is in place.
      finished = true;
    });
    dialog.show();
    poll.start(50);
    loop.exec();
    worker.join();
    // A device may end a cancelled read as if the picture were complete: a cancel always wins.
    if (cancelled) {
      FLastError = "The scan was cancelled.";
      return false;
    }
    if (ok) image = std::move(scanned);
    return ok;
  }

  // Reads frames until the device marks the last one: a single pass for a gray or RGB picture,
  // several where red, green and blue come separately. Each frame needs its own sane_start, and
  // first tells StoreScanFrame which one begins the picture.
  bool Scan(SANE_Handle handle, TBitmap32& scanned, TScanProgress& progress)
  {
    for (bool first = true;; first = false) {
      if (const SANE_Status status = sane_start(handle); status != SANE_STATUS_GOOD)
        return Fail(StatusText("Starting the scan", status));
      // Asked after the start, since before it SANE gives mere estimates.
      SANE_Parameters p{};
      if (const SANE_Status status = sane_get_parameters(handle, &p); status != SANE_STATUS_GOOD)
        return Fail(StatusText("Reading the scan parameters", status));
      const TScanFrame frame{ChannelsOf(p.format), p.bytes_per_line, p.pixels_per_line, p.lines, p.depth};
      progress.Read = 0;
      // SANE reports -1 lines when the height is not known beforehand, which leaves the expected
      // size at 0.
      progress.Expected = p.lines > 0 && p.bytes_per_line > 0 ? std::int64_t(p.lines) * p.bytes_per_line : 0;
      // A frame without a usable description reads nothing; storing it names the fault.
      std::string bytes;
      const std::size_t limit = ScanFrameLimit(frame);
      if (limit > 0 && !ReadFrame(handle, limit, bytes, progress)) return false;
      if (!StoreScanFrame(frame, bytes, first, scanned, FLastError)) return false;
      if (p.last_frame) return true;
    }
  }

  // Appends blocks until the device reports the end of the frame. A frame may end short of the
  // limit; that is left to StoreScanFrame.
  bool ReadFrame(SANE_Handle handle, std::size_t limit, std::string& bytes, TScanProgress& progress)
  {
    std::vector<SANE_Byte> buffer(64 * 1024);
    for (;;) {
      SANE_Int length = 0;
      const SANE_Status status = sane_read(handle, buffer.data(), SANE_Int(buffer.size()), &length);
      if (status == SANE_STATUS_EOF) return true;
      // A cancelled read ends here too, and ScanWithProgress then replaces the error text.
      if (status != SANE_STATUS_GOOD) return Fail(StatusText("Scanning", status));
      // Checked before appending: with a limit of 100000 and 65536 bytes held, a block of more
      // than 34464 bytes fails the scan.
      if (length < 0 || std::size_t(length) > buffer.size() || bytes.size() + std::size_t(length) > limit)
        return Fail("The scanner delivered more than the picture it described.");
      bytes.append(reinterpret_cast<const char*>(buffer.data()), std::size_t(length));
      progress.Read = std::int64_t(bytes.size());
    }
  }
};

} // namespace

std::unique_ptr<TScanner> MakeSaneScanner()
{
  return std::make_unique<TSaneScanner>();
}

std::unique_ptr<TScanner> MakeSystemScanner()
{
  return MakeSaneScanner();
}

} // namespace pv
#endif
