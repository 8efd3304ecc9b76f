// The program's exit statuses, and the note that a failure was reported: a
// run that printed a failure message still runs every operation, then ends
// with the failure status.
#pragma once

enum : int {
    exitok = 0,       // every operation ran without a failure message
    exitusage = 1,    // usage text, no dictionary path, the -m / -i lists,
                      // a file the suffix build reads that does not open
    exitfailed = 2,   // a failure message was printed, or standard output failed
    exitsignal = 128, // plus the number of the signal that ended the run
};

// Notes that a failure message has been printed in this run.
void setfailed();
bool runfailed();
// The status of a run that reached its end: exitfailed after a failure,
// else exitok.
int endstatus();
// Forgets the failures of the run (for tests).
void statusreset();
