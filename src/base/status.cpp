// The run's failure note, read by the driver when the run ends.
#include "base/status.h"

#include <atomic>

namespace {
// Set from any thread that reports a failure (a server's workers), read by
// the driver at the end.
std::atomic<bool> failed{false};
} // namespace

void setfailed() {
    failed.store(true, std::memory_order_relaxed);
}

bool runfailed() {
    return failed.load(std::memory_order_relaxed);
}

int endstatus() {
    return runfailed() ? exitfailed : exitok;
}

void statusreset() {
    failed.store(false, std::memory_order_relaxed);
}
