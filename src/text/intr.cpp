// Signals that end the run: note the signal, clean up at the next safe point.
#include "text/intr.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/status.h"

volatile std::sig_atomic_t intrpending = 0;
volatile std::sig_atomic_t intrsignal = 0;

namespace {
struct intrstate {
    void (*cleanup)() = nullptr;
};
intrstate st;

void catchsig(int sig, bool unlessignored) {
    struct sigaction sa {};
    if (unlessignored && sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN) return;
    sa = {};
    sa.sa_handler = onintr;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}
} // namespace

extern "C" void onintr(int sig) {
    intrsignal = sig;
    intrpending = 1;
}

void intrinstall() {
    catchsig(SIGINT, true);
    catchsig(SIGTERM, true);
    catchsig(SIGHUP, true);
    catchsig(SIGPIPE, false);
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}

void intrinstallserver() {
    catchsig(SIGINT, true);
    catchsig(SIGTERM, true);
    catchsig(SIGHUP, true);
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
    sigaction(SIGXFSZ, &sa, nullptr);
}

void setcleanup(void (*fn)()) {
    st.cleanup = fn;
}

int intrstatus() {
    return exitsignal + (intrsignal ? static_cast<int>(intrsignal) : SIGINT);
}

void intrcheck() {
    if (!intrpending) return;
    intrpending = 0;
    if (st.cleanup) st.cleanup();
    std::fflush(stdout);
    std::exit(intrstatus());
}
