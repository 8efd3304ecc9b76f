// The message buffer and its printf-style formatting.
#include "base/message.h"

#include <cstdio>

// Text is measured, then written over this one shared buffer, so a returned pointer holds only
// until the next call.
std::string msgbuf;

const char *vmsgfmt(const char *fmt, va_list ap) {
    va_list copy;
    // Measuring uses up its list; ap stays fresh for the writing pass.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) {
        msgbuf.clear();
        return msgbuf.c_str();
    }
    msgbuf.resize(static_cast<size_t>(n));
    // For "abc" n is 3; the limit 4 leaves room for the terminator.
    std::vsnprintf(msgbuf.data(), msgbuf.size() + 1, fmt, ap);
    return msgbuf.c_str();
}

const char *msgfmt(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char *s = vmsgfmt(fmt, ap);
    va_end(ap);
    return s;
}
