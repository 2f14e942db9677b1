#include "burner/passthrough.h"

#include <cstdlib>

#include "burner/ospassthrough.h"

namespace {

TPassThrough* Replacement = nullptr;

TPassThrough& DefaultPassThrough() {
  // Never destroyed: drive handles are still closed at program end, after other statics.
  static TPassThrough* const passThrough = CreateOSPassThrough().release();
  return *passThrough;
}

}  // namespace

TPassThrough& PassThrough() { return Replacement ? *Replacement : DefaultPassThrough(); }

void SetPassThrough(TPassThrough* Other) { Replacement = Other; }
