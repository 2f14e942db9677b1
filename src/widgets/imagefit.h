#pragma once
// How the main image view fits the photo. Stored as one byte, so any other value can come back
// from the settings: it means "no fit", the view then keeps its scale.
#include <cstdint>

namespace pv {

enum TImageFit : std::uint8_t { ifOriginalSize = 0, ifFitWidth = 1, ifFitHeight = 2, ifFitWindow = 3 };

// The scale at which a picture shows whole in the room given, never enlarged: 1.0 for a picture
// that fits already (or for an empty room or picture).
float WholePictureScale(int roomWidth, int roomHeight, int pictureWidth, int pictureHeight);

} // namespace pv
