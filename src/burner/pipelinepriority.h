#pragma once
namespace pv {

// Thread priorities of the write pipeline. Best effort: a priority the system refuses (raising
// one needs privileges on Linux) is left as it is.
enum TThreadPriority { tpIdle, tpLowest, tpBelowNormal, tpNormal, tpTimeCritical };

// False when the system refused the priority.
bool SetCurrentThreadPriority(TThreadPriority Priority);

} // namespace pv
