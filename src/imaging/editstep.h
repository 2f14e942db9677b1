#pragma once
// One committed edit of the photo editor kept as its parameters, so that it can be done again
// from the picture it started from: the edit history replays steps instead of keeping bitmaps.
#include <optional>

#include "imaging/bitmap32.h"
#include "imaging/orientation.h"
#include "imaging/tonetable.h"

namespace pv {

enum TEditKind { ekFlipHorizontal, ekFlipVertical, ekRotateLeft, ekRotateRight, ekRotateFine, ekCrop, ekTone };

struct TEditStep {
  TEditStep(TEditKind kind = ekFlipHorizontal) : Kind(kind) {}

  TEditKind Kind;
  double Angle = 0;       // ekRotateFine, degrees as RotateFine takes them
  TRect Bounds;           // ekCrop
  TToneTable Table{};     // ekTone
};

// dst := src with the step done; the same for the same step and src, every time.
void ApplyEditStep(const TEditStep& step, const TBitmap32& src, TBitmap32& dst);

// The turn or flip a step makes, which the file's metadata can follow; nothing for a step that
// changes the pixels themselves.
std::optional<TOrientation> StepTurn(const TEditStep& step);

// The step that undoes step exactly (flips and quarter turns); nothing when it loses pixels.
std::optional<TEditStep> ExactInverse(const TEditStep& step);

} // namespace pv
