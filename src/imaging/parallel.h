// Splits row loops of big images over the cores. Each band writes only its own rows, so the
// result does not depend on the number of threads.
#pragma once

#include <cstdint>
#include <functional>

namespace pv {

// Calls body(first, last) for bands of [0, count) that together cover it once. work is the
// whole job's size in pixels; small jobs run on the calling thread only.
void ParallelBands(int count, std::int64_t work, const std::function<void(int first, int last)>& body);

} // namespace pv
