// Signals that end the run: the handler only notes the signal; the cleanup
// (end the JIS shift, close every reader) runs at the next safe point, then
// the run ends with 128 plus the signal's number. What the cleanup does
// belongs to higher layers, which install it.
#pragma once

#include <csignal>

// Nonzero once a signal that ends the run has arrived.
extern volatile std::sig_atomic_t intrpending;
// Which signal it was; 0 (intrpending set by other means) counts as SIGINT.
extern volatile std::sig_atomic_t intrsignal;

// The handler of the interrupt and its kin: async-signal-safe, it only
// notes the signal.
extern "C" void onintr(int sig);
// Installs onintr for the interrupt (SIGINT), SIGTERM and SIGHUP, each
// unless the run was started with it ignored (a background job, nohup),
// and for SIGPIPE, so that a reader that has gone away ends the run
// quietly after the same cleanup. SIGXFSZ is ignored: a write past the
// file-size limit then fails, and its ordinary error path runs.
void intrinstall();
// The same for a server, but for SIGPIPE, which is ignored: a client that
// goes away fails the write to it and ends nothing else.
void intrinstallserver();
// The cleanup a signal runs before the program ends; none: nothing.
void setcleanup(void (*fn)());
// At a safe point: if a signal is pending, run the cleanup, flush standard
// output and exit with intrstatus().
void intrcheck();
// 128 plus the number of the signal noted (SIGINT when none is).
int intrstatus();
