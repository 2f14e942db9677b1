#pragma once
// Fast halving for display: shrinking a photo by repeated halves before a final smooth scaling
// costs a fraction of one smooth scaling of the whole photo.
#include <vector>

#include <QImage>

namespace pv {

// Half the size (rounded up) of an ARGB32 image, each pixel the rounded mean of a 2 x 2 block;
// for odd sizes the last column or row is repeated.
QImage Halve(const QImage& source);

// The image to paint source from at scale: source itself, or the halving whose size is still at
// least twice the drawn one. halvings holds the halvings of source, largest first; the missing
// ones are added.
const QImage& HalvingFor(const QImage& source, float scale, std::vector<QImage>& halvings);

} // namespace pv
