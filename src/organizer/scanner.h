#pragma once
// The scanner behind a small interface: SANE on Linux (sources are SANE device names), and
// whatever a test puts in its place.
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"

class QWidget;

namespace pv {

class TScanner {
public:
  virtual ~TScanner() = default;

  // Names of the sources in the source manager's order; empty when there is none.
  virtual std::vector<std::string> Sources() = 0;

  // Scans one image from source (the first source when empty) once the user has confirmed the
  // source's main options in a dialog over parent. False when nothing was scanned: cancelled,
  // no source, or a device error, which LastError() names. Never throws.
  virtual bool Acquire(const std::string& source, QWidget* parent, TBitmap32& image) = 0;

  const std::string& LastError() const { return FLastError; }

protected:
  std::string FLastError;
};

std::unique_ptr<TScanner> MakeSaneScanner();

} // namespace pv
