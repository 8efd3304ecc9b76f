// Interrupt handling: the handler only notes the signal; the cleanup (end
// the JIS shift, close every reader) runs at the next safe point, then the
// run ends. What the cleanup does belongs to higher layers, which install it.
#pragma once

#include <csignal>

extern volatile std::sig_atomic_t intrpending;

// The SIGINT handler: async-signal-safe, it only sets intrpending.
extern "C" void onintr(int sig);
// Installs onintr for SIGINT.
void intrinstall();
// The cleanup an interrupt runs before the program ends; none: nothing.
void setcleanup(void (*fn)());
// At a safe point: if an interrupt is pending, run the cleanup, flush
// standard output and exit with status 0.
void intrcheck();
