// The message buffer and its printf-style formatting.
#include "base/message.h"

#include <cstdio>

// Formats in two passes, measuring and then printing; msgfmt and vmsgfmt share this buffer, so
// each call replaces the text that an earlier one returned.
std::string msgbuf;

namespace {
void formatinto(std::string &out, const char *fmt, va_list ap) {
    va_list copy;
    // Measuring uses up the list it is given, so ap is kept for the second pass.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) {
        out.clear();
        return;
    }
    out.resize(static_cast<size_t>(n));
    // For "abc" n is 3, and the limit of 4 counts the terminating null.
    std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
}
} // namespace

const char *vmsgfmt(const char *fmt, va_list ap) {
    formatinto(msgbuf, fmt, ap);
    return msgbuf.c_str();
}

std::string vformat(const char *fmt, va_list ap) {
    std::string s;
    formatinto(s, fmt, ap);
    return s;
}

const char *msgfmt(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char *s = vmsgfmt(fmt, ap);
    va_end(ap);
    return s;
}
