/*
 * Maps a stored edit step to the picture operation that performs it, to the orientation change it
 * amounts to, and to the step that reverses it.
 */
#include "imaging/editstep.h"

#include "imaging/edits.h"

namespace pv {

void ApplyEditStep(const TEditStep& step, const TBitmap32& src, TBitmap32& dst)
{
  switch (step.Kind) {
  case ekFlipHorizontal: FlipHorizontal(src, dst); break;
  case ekFlipVertical: FlipVertical(src, dst); break;
  case ekRotateLeft: RotateQuarter(src, dst, qtLeft); break;
  case ekRotateRight: RotateQuarter(src, dst, qtRight); break;
  case ekRotateFine: RotateFine(src, dst, step.Angle); break;
  case ekCrop: Crop(src, step.Bounds, dst); break;
  case ekTone: ApplyToneTable(step.Table, src, dst); break;
  }
}

std::optional<TOrientation> StepTurn(const TEditStep& step)
{
  switch (step.Kind) {
  case ekFlipHorizontal: return orFlipHorizontal;
  case ekFlipVertical: return orFlipVertical;
  // Orientations count clockwise, so a quarter turn to the left is 270.
  case ekRotateLeft: return orRotate270;
  case ekRotateRight: return orRotate90;
  default: return std::nullopt;
  }
}

std::optional<TEditStep> ExactInverse(const TEditStep& step)
{
  switch (step.Kind) {
  case ekFlipHorizontal:
  // A flip done twice restores the picture, so it is its own inverse.
  case ekFlipVertical: return step;
  case ekRotateLeft: return TEditStep{ekRotateRight};
  case ekRotateRight: return TEditStep{ekRotateLeft};
  // Reached by fine turns, crops and tone steps.
  default: return std::nullopt;
  }
}

} // namespace pv
