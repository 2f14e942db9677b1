#pragma once
// The scanner behind a small interface: SANE on Linux (sources are SANE device names), and
// whatever a test puts in its place.
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"

class QWidget;

namespace pv {

struct TScanSource {
  std::string Name;   // what the scanner opens it by
  std::string Label;  // vendor and model, as the user knows the device
  bool operator==(const TScanSource&) const = default;
};

class TScanner {
public:
  virtual ~TScanner() = default;

  // The sources in the source manager's order; empty when there is none. Only devices attached
  // to this computer unless network is set: a network search can take seconds. Called on a
  // worker thread, never at the same time as another call.
  virtual std::vector<TScanSource> Sources(bool network) = 0;

  // Scans one image from source (the first local source when empty) once the user has
  // confirmed the source's main options in a dialog over parent; the scan itself runs on a
  // worker thread behind a progress dialog with Cancel. False when nothing was scanned:
  // LastError() says why, and is empty only when the user cancelled the options dialog.
  // Never throws.
  virtual bool Acquire(const std::string& source, QWidget* parent, TBitmap32& image) = 0;

  const std::string& LastError() const { return FLastError; }

protected:
  std::string FLastError;
};

// The scanner of this system: SANE, or in the Windows build (SANE has no Windows port) one
// without sources whose scans say that this build cannot scan.
std::unique_ptr<TScanner> MakeSystemScanner();
#ifndef _WIN32
std::unique_ptr<TScanner> MakeSaneScanner();
#endif

} // namespace pv
