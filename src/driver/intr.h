// Interrupt handling: the handler only notes the signal; the cleanup (end the
// JIS shift, close every reader, exit 0) runs at the next safe point.
#pragma once

#include <csignal>

extern volatile std::sig_atomic_t intrpending;

// The SIGINT handler: async-signal-safe, it only sets intrpending.
extern "C" void onintr(int sig);
// Installs onintr for SIGINT.
void intrinstall();
// At a safe point: if an interrupt is pending, clean up and exit with status 0.
void intrcheck();
