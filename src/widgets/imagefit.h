#pragma once
// How the main image view fits the photo. Stored as one byte, so any other value can come back
// from the settings: it means "no fit", the view then keeps its scale.
#include <cstdint>

namespace pv {

enum TImageFit : std::uint8_t { ifOriginalSize = 0, ifFitWidth = 1, ifFitHeight = 2 };

} // namespace pv
