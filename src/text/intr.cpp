// Interrupt handling: note the signal, clean up at the next safe point.
#include "text/intr.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

volatile std::sig_atomic_t intrpending = 0;

namespace {
struct intrstate {
    void (*cleanup)() = nullptr;
};
intrstate st;
} // namespace

extern "C" void onintr(int) {
    intrpending = 1;
}

void intrinstall() {
    struct sigaction sa {};
    sa.sa_handler = onintr;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

void setcleanup(void (*fn)()) {
    st.cleanup = fn;
}

void intrcheck() {
    if (!intrpending) return;
    intrpending = 0;
    if (st.cleanup) st.cleanup();
    std::fflush(stdout);
    std::exit(0);
}
