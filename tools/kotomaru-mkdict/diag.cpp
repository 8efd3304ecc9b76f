// Compiler messages on standard error, the progress line and the interrupt flag.
#include "diag.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "base/console.h"
#include "base/sysio.h"

diagstate diag;
const char *const toolname = "kotomaru-mkdict";

namespace {

volatile std::sig_atomic_t gotsignal = 0;
bool progressshown = false; // a progress line is on the terminal, unended
long lastshown = 0;         // clock() / (CLOCKS_PER_SEC / 8) when last drawn

void onsignal(int sig) {
    gotsignal = sig;
}

void endprogress() {
    if (progressshown) {
        std::fputs("\r\033[K", stderr);
        progressshown = false;
    }
}

void vreport(const srcpos *at, const char *kind, const char *fmt, va_list ap) {
    endprogress();
    if (at && !at->file.empty()) {
        if (at->line > 0)
            std::fprintf(stderr, "%s:%ld: ", at->file.c_str(), at->line);
        else
            std::fprintf(stderr, "%s: ", at->file.c_str());
    } else {
        std::fprintf(stderr, "%s: ", toolname);
    }
    if (kind) std::fprintf(stderr, "%s: ", kind);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
}

} // namespace

void errorat(const srcpos &at, const char *fmt, ...) {
    diag.errors++;
    va_list ap;
    va_start(ap, fmt);
    vreport(&at, "error", fmt, ap);
    va_end(ap);
}

void warnat(const srcpos &at, const char *fmt, ...) {
    diag.warnings++;
    va_list ap;
    va_start(ap, fmt);
    vreport(&at, "warning", fmt, ap);
    va_end(ap);
}

void fatal(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vreport(nullptr, nullptr, fmt, ap);
    va_end(ap);
}

void progress(const char *what, long done, long total) {
    if (diag.quiet) return;
    if (!erristerm()) {
        // A log gets a line at each quarter of the way.
        static const char *lastwhat = nullptr;
        static long lastquarter = 0;
        if (total <= 0) return;
        long quarter = done * 4 / total;
        if (what != lastwhat) lastwhat = what, lastquarter = 0;
        if (quarter <= lastquarter || quarter >= 4) return;
        lastquarter = quarter;
        std::fprintf(stderr, "%s: %s: %ld/%ld (%ld%%)\n", toolname, what, done, total,
                     done * 100 / total);
        return;
    }
    long now = long(clock() / (CLOCKS_PER_SEC / 8));
    if (progressshown && now == lastshown) return;
    lastshown = now;
    if (total > 0)
        std::fprintf(stderr, "\r%s: %s: %ld/%ld (%ld%%)\033[K", toolname, what, done, total,
                     done * 100 / total);
    else
        std::fprintf(stderr, "\r%s: %s: %ld\033[K", toolname, what, done);
    progressshown = true;
}

void progressdone(const char *fmt, ...) {
    endprogress();
    if (diag.quiet) return;
    va_list ap;
    va_start(ap, fmt);
    std::fprintf(stderr, "%s: ", toolname);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
}

bool interrupted() {
    return gotsignal != 0;
}

void catchsignals() {
    syscatch(syssig::interrupt, onsignal, false);
    syscatch(syssig::terminate, onsignal, false);
    syscatch(syssig::hangup, onsignal, false);
    // Past a file-size limit a write fails (and its error path removes the
    // temporary directory) instead of the signal ending the compiler.
    sysnofsizesignal();
}
