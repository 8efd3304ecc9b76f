// Standard input read in blocks and cut into lines, and standard error for
// progress lines. A signal ends the wait for input, so an interrupt typed
// while the program waits for the next term ends it at once.
#include "base/console.h"

#include <cstring>

#include "base/sysio.h"

namespace {
struct consolestate {
    char buf[65536];
    size_t start = 0, end = 0;
    bool eof = false;
    bool failed = false; // the input ended with a failed read
};
consolestate st;

// More input into the buffer: 1, 0 at the end, -1 interrupted.
int fill() {
    if (st.start > 0) {
        std::memmove(st.buf, st.buf + st.start, st.end - st.start);
        st.end -= st.start;
        st.start = 0;
    }
    const int64_t n = sysreadin(st.buf + st.end, sizeof st.buf - st.end);
    if (n < 0 && syslasterr() == syserr::interrupted) return -1;
    if (n < 0) st.failed = true;
    if (n < 0) return 0;
    if (n == 0) return 0;
    st.end += static_cast<size_t>(n);
    return 1;
}
} // namespace

int readline(std::string &line) {
    return readline(line, std::string::npos);
}

int readline(std::string &line, size_t max) {
    line.clear();
    bool cut = false; // the line has passed max: the rest is dropped
    auto take = [&](const char *from, size_t n) {
        if (cut) return;
        if (n > max - line.size()) {
            cut = true;
            line.clear();
            return;
        }
        line.append(from, n);
    };
    auto done = [&] {
        if (cut) return 2;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return 1;
    };
    for (;;) {
        const char *from = st.buf + st.start;
        const size_t have = st.end - st.start;
        if (const void *nl = std::memchr(from, '\n', have)) {
            const size_t len = static_cast<size_t>(static_cast<const char *>(nl) - from);
            take(from, len);
            st.start += len + 1;
            return done();
        }
        if (st.eof) {
            if (have == 0 && line.empty() && !cut) return 0;
            take(from, have);
            st.start = st.end;
            return done();
        }
        // A line longer than the buffer is taken in pieces.
        if (st.start == 0 && st.end == sizeof st.buf) {
            take(st.buf, st.end);
            st.start = st.end = 0;
        }
        const int r = fill();
        if (r < 0) return -1;
        if (r == 0) st.eof = true;
    }
}

bool inputwaiting() {
    if (st.end > st.start) return true;
    if (st.eof || !sysinwaiting()) return false;
    const int r = fill();
    if (r == 0) st.eof = true;
    return st.end > st.start;
}

bool linewaiting() {
    for (;;) {
        const size_t have = st.end - st.start;
        if (std::memchr(st.buf + st.start, '\n', have)) return true;
        if (st.eof) return have > 0;
        // A line longer than the buffer: readline would wait for its end.
        if (have == sizeof st.buf || !sysinwaiting()) return false;
        const int r = fill();
        if (r < 0) return false;
        if (r == 0) st.eof = true;
    }
}

bool erristerm() {
    return sysisterm(sysstd::err);
}

bool outisterm() {
    return sysisterm(sysstd::out);
}

void puterr(const char *s) {
    syswriteerr(s, std::strlen(s));
}

bool stdouttoerr() {
    return sysouttoerr();
}

bool inputfailed() {
    return st.failed;
}

void consolereset() {
    st.start = st.end = 0;
    st.eof = false;
    st.failed = false;
}
