// A monotonic clock, for measuring how long something takes (<chrono>
// cannot be compiled with Shift-JIS literals).
#pragma once

#include <cstdint>

// Nanoseconds from a fixed point of the system's; never goes back.
uint64_t clockns();
