// The monotonic clock.
#include "base/clock.h"

#include <ctime>

// Scales the monotonic clock's seconds to nanoseconds and adds the remainder, in 64 bits.
uint64_t clockns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}
