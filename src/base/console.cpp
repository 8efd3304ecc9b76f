// Standard input read in blocks and cut into lines, and standard error for
// progress lines. The wait for input is a poll, which a signal interrupts
// even where the handler asks for restarted calls, so an interrupt typed
// while the program waits for the next term ends it at once.
#include "base/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

namespace {
struct consolestate {
    char buf[65536];
    size_t start = 0, end = 0;
    bool eof = false;
};
consolestate cs;

// More input into the buffer: 1, 0 at the end, -1 interrupted.
int fill() {
    if (cs.start > 0) {
        std::memmove(cs.buf, cs.buf + cs.start, cs.end - cs.start);
        cs.end -= cs.start;
        cs.start = 0;
    }
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) return errno == EINTR ? -1 : 0;
    ssize_t n = ::read(0, cs.buf + cs.end, sizeof cs.buf - cs.end);
    if (n < 0) return errno == EINTR ? -1 : 0;
    if (n == 0) return 0;
    cs.end += static_cast<size_t>(n);
    return 1;
}
} // namespace

int readline(std::string &line) {
    line.clear();
    for (;;) {
        const char *from = cs.buf + cs.start;
        const size_t have = cs.end - cs.start;
        if (const void *nl = std::memchr(from, '\n', have)) {
            const size_t len = static_cast<size_t>(static_cast<const char *>(nl) - from);
            line.append(from, len);
            cs.start += len + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return 1;
        }
        if (cs.eof) {
            if (have == 0 && line.empty()) return 0;
            line.append(from, have);
            cs.start = cs.end;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return 1;
        }
        // A line longer than the buffer is taken in pieces.
        if (cs.start == 0 && cs.end == sizeof cs.buf) {
            line.append(cs.buf, cs.end);
            cs.start = cs.end = 0;
        }
        const int r = fill();
        if (r < 0) return -1;
        if (r == 0) cs.eof = true;
    }
}

bool erristerm() {
    return isatty(2) == 1;
}

void puterr(const char *s) {
    size_t n = std::strlen(s);
    while (n > 0) {
        ssize_t w = ::write(2, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

bool stdouttoerr() {
    __fpurge(stdout);
    std::clearerr(stdout);
    return dup2(STDERR_FILENO, STDOUT_FILENO) == STDOUT_FILENO;
}

void consolereset() {
    cs.start = cs.end = 0;
    cs.eof = false;
}
