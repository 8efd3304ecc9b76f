// The one route of the core's messages: formatting, the status note and
// the hand-over to a sink.
#include "base/report.h"

#include <string>

#include "base/message.h"
#include "base/status.h"

void msgsink::vfailf(const char *fmt, va_list ap) {
    const std::string msg = vformat(fmt, ap);
    setfailed();
    failure(msg.c_str());
}

void msgsink::failf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfailf(fmt, ap);
    va_end(ap);
}

void msgsink::notef(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string msg = vformat(fmt, ap);
    va_end(ap);
    failure(msg.c_str());
}

void msgroute::failure(const char *msg) {
    if (to_)
        to_->failure(msg);
    else if (fallback_)
        fallback_->failure(msg);
}
