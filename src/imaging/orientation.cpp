#include "imaging/orientation.h"

#include "imaging/edits.h"

namespace pv {

namespace {

struct TParts {
  bool Flip;
  int Quarters;  // clockwise, 0..3
};

// Indexed by orientation - 1.
constexpr TParts Parts[8] = {{false, 0}, {true, 0}, {false, 2}, {true, 2},
                             {true, 3},  {false, 1}, {true, 1}, {false, 3}};

TOrientation FromParts(bool flip, int quarters)
{
  quarters &= 3;
  for (int i = 0; i < 8; ++i)
    if (Parts[i].Flip == flip && Parts[i].Quarters == quarters) return TOrientation(i + 1);
  return orUpright;
}

} // namespace

TOrientation OrientationFromExif(int value)
{
  return value >= 1 && value <= 8 ? TOrientation(value) : orUpright;
}

TOrientation ComposeOrientation(TOrientation first, TOrientation second)
{
  const TParts a = Parts[first - 1], b = Parts[second - 1];
  // A flip after a turn equals the flip before the opposite turn.
  return FromParts(a.Flip != b.Flip, (b.Flip ? -a.Quarters : a.Quarters) + b.Quarters);
}

bool SwapsSides(TOrientation orientation)
{
  return Parts[orientation - 1].Quarters % 2 == 1;
}

void ApplyOrientation(TBitmap32& bitmap, TOrientation orientation)
{
  const TParts parts = Parts[OrientationFromExif(orientation) - 1];
  bool flip = parts.Flip;
  switch (parts.Quarters) {
  case 1:
    RotateQuarter(bitmap, bitmap, qtRight);
    break;
  case 2:  // two flips are cheaper than two turns
    FlipVertical(bitmap, bitmap);
    flip = !flip;
    break;
  case 3:
    RotateQuarter(bitmap, bitmap, qtLeft);
    break;
  }
  // The flip comes first; after the turn it is the flip along the other axis.
  if (flip) {
    if (parts.Quarters % 2 == 1) FlipVertical(bitmap, bitmap);
    else FlipHorizontal(bitmap, bitmap);
  }
}

} // namespace pv
