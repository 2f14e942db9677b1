#include "device/passthrough.h"

#include "device/ospassthrough.h"

namespace pv {

namespace {

TPassThrough* Replacement = nullptr;
// Never destroyed: drive handles are still closed at program end, after other statics.
TPassThrough* Installed = nullptr;

TPassThrough& OSPassThrough() {
  static TPassThrough* const passThrough = CreateOSPassThrough().release();
  return *passThrough;
}

}  // namespace

TPassThrough& PassThrough() {
  if (Replacement) return *Replacement;
  return Installed ? *Installed : OSPassThrough();
}

void SetPassThrough(TPassThrough* Other) { Replacement = Other; }

void InstallPassThrough(std::unique_ptr<TPassThrough> Default) { Installed = Default.release(); }

} // namespace pv
