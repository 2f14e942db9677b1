// Tone correction: one 256-entry table applied alike to red, green and blue.
#pragma once

#include "imaging/bitmap32.h"

#include <array>
#include <cstdint>

namespace pv {

using TToneTable = std::array<std::uint8_t, 256>;

TToneTable IdentityToneTable();

// Brightness, contrast and gamma run from -100 to 100. The input levels low, mid and high go to
// 0, 0.5 and 1 before gamma; the result is limited to outputLow..outputHigh.
TToneTable BuildToneTable(std::int8_t brightness, std::int8_t contrast, std::int8_t gamma, std::uint8_t inputLow,
                          std::uint8_t inputMid, std::uint8_t inputHigh, std::uint8_t outputLow,
                          std::uint8_t outputHigh);

// dest takes source's size; every pixel gets its colour channels mapped and alpha 255.
// source and dest may be the same bitmap.
void ApplyToneTable(const TToneTable& table, const TBitmap32& source, TBitmap32& dest);

} // namespace pv
