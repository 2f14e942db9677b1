#include "burner/passthrough.h"

#include <cstdlib>

#include "burner/emulateddrive.h"
#include "burner/ospassthrough.h"

namespace pv {

namespace {

TPassThrough* Replacement = nullptr;

TPassThrough& DefaultPassThrough() {
  // Never destroyed: drive handles are still closed at program end, after other statics.
  static TPassThrough* const passThrough = [] {
    const char* emulated = std::getenv("PICTORVALE_EMULATED_DRIVE");
    return emulated ? static_cast<TPassThrough*>(CreateEmulatedPassThrough(emulated).release())
                    : CreateOSPassThrough().release();
  }();
  return *passThrough;
}

}  // namespace

TPassThrough& PassThrough() { return Replacement ? *Replacement : DefaultPassThrough(); }

void SetPassThrough(TPassThrough* Other) { Replacement = Other; }

} // namespace pv
