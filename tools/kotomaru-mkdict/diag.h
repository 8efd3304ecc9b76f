// Messages of the compiler on standard error: errors and warnings that name
// the source file and line, the progress line of long imports, and the
// interrupt flag that stops a build cleanly.
#pragma once

#include <string>

// Where a piece of source came from: file name and line (from 1; 0: none).
struct srcpos {
    std::string file;
    long line = 0;
};

// Counts of what has been reported. Errors stop the build after the input
// has been read; warnings never do.
struct diagstate {
    long errors = 0;
    long warnings = 0;
    bool quiet = false; // no progress lines
};
extern diagstate diag;

// "FILE:LINE: error: MESSAGE" (printf-style message, plain text: the
// compiler's own words are ASCII, quoted source text is UTF-8 as read).
void errorat(const srcpos &at, const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 2, 3)));
void warnat(const srcpos &at, const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 2, 3)));
// "kotomaru-mkdict: MESSAGE" for failures that belong to no source line.
void fatal(const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 1, 2)));

// Progress of a long step: on a terminal a line rewritten in place, at
// most a few times a second; elsewhere (a log) a line at each quarter of
// the way. progressdone prints the step's closing line.
void progress(const char *what, long done, long total);
void progressdone(const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 1, 2)));

// Set by SIGINT / SIGTERM / SIGHUP; the long loops look at it and give up,
// so that the temporary directory is removed on the way out. SIGXFSZ is
// ignored, so that a write past the file-size limit fails like any other.
bool interrupted();
void catchsignals();

extern const char *const toolname;
