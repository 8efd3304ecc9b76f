// Interrupt handling: note the signal, clean up at the next safe point.
#include "driver/intr.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "data/dat.h"
#include "data/dhlink.h"
#include "data/inf.h"
#include "data/lst.h"
#include "index/idx.h"
#include "kanji/dn.h"
#include "kanji/sls.h"
#include "text/output.h"

// Splits an interrupt in two: onintr only sets a flag, and intrcheck, called from ordinary code,
// does the flushing, closing and exit that are not async-signal-safe.
volatile std::sig_atomic_t intrpending = 0;

extern "C" void onintr(int) { intrpending = 1; }

void intrinstall() {
    struct sigaction sa {};
    sa.sa_handler = onintr;
    sigemptyset(&sa.sa_mask);
    // Lets restartable system calls resume after the handler instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

void intrcheck() {
    if (!intrpending) return;
    intrpending = 0;
    kflush();
    idxclose();
    dnclose();
    slsclose();
    lstclose();
    datclose();
    infclose();
    linkclose();
    std::fflush(stdout);
    std::exit(0);
}
