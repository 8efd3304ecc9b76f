// The run's failure note, read by the driver when the run ends.
#include "base/status.h"

namespace {
struct statusstate {
    bool failed = false;
};
statusstate st;
} // namespace

void setfailed() {
    st.failed = true;
}

bool runfailed() {
    return st.failed;
}

int endstatus() {
    return st.failed ? exitfailed : exitok;
}

void statusreset() {
    st = statusstate{};
}
