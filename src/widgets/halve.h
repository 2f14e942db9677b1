#pragma once
// Fast halving for display: shrinking a photo by repeated halves before a final smooth scaling
// costs a fraction of one smooth scaling of the whole photo.
#include <QImage>

namespace pv {

// Half the size (rounded up) of an ARGB32 image, each pixel the rounded mean of a 2 x 2 block;
// for odd sizes the last column or row is repeated.
QImage Halve(const QImage& source);

} // namespace pv
