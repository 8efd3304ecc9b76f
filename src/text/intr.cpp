// Signals that end the run: note the signal, clean up at the next safe point.
#include "text/intr.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/status.h"
#include "base/sysio.h"

// A signal travels from onintr through these two flags to intrcheck, which ordinary code must keep
// calling, since the handler itself ends nothing.
volatile std::sig_atomic_t intrpending = 0;
volatile std::sig_atomic_t intrsignal = 0;

namespace {
struct intrstate {
    void (*cleanup)() = nullptr;
};
intrstate st;
} // namespace

extern "C" void onintr(int sig) {
    intrsignal = sig;
    intrpending = 1;
}

void intrinstall() {
    syscatch(syssig::interrupt, onintr, true);
    syscatch(syssig::terminate, onintr, true);
    syscatch(syssig::hangup, onintr, true);
    syscatch(syssig::brokenpipe, onintr, false);
    sysnofsizesignal();
}

void intrinstallserver() {
    syscatch(syssig::interrupt, onintr, true);
    syscatch(syssig::terminate, onintr, true);
    syscatch(syssig::hangup, onintr, true);
    sysignore(syssig::brokenpipe);
    sysnofsizesignal();
}

void setcleanup(void (*fn)()) {
    st.cleanup = fn;
}

int intrstatus() {
    // SIGTERM, 15, gives 128 + 15 = 143; intrcheck clears only intrpending, so the number is still
    // here.
    return exitsignal + (intrsignal ? static_cast<int>(intrsignal) : SIGINT);
}

void intrcheck() {
    if (!intrpending) return;
    // Cleared before the cleanup, so that a cleanup writing through kputc, which calls intrcheck
    // while this is set, does not start itself again.
    intrpending = 0;
    if (st.cleanup) st.cleanup();
    std::fflush(stdout);
    std::exit(intrstatus());
}
