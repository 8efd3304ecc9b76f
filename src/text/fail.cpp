// Failure messages through the output writer, each one noted for the status.
#include "text/fail.h"

#include <cstdarg>

#include "base/settings.h"
#include "base/status.h"
#include "text/codes.h"
#include "text/output.h"

namespace {
class printedsink final : public msgsink {
  public:
    void failure(const char *msg) override { putmsg(msg); }
};
printedsink printed;
} // namespace

msgsink &printsink() {
    return printed;
}

// Goes around the sink, so it notes the failure itself; the result is whatever putmsg returns.
int putfail(const char *s) {
    setfailed();
    return putmsg(s);
}

// Unlike putfail, returns 0 whatever becomes of the message, so the result says nothing about the
// write.
int putfailf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    printed.vfailf(fmt, ap);
    va_end(ap);
    return 0;
}

// A string that dispname returns by value lives until the failf call ends, so its c_str() stays
// valid throughout.
void putreadfail(const char *path, msgsink *to) {
    (to ? *to : printed).failf("%s: ファイル %s が読めません\n", progname, dispname(path).c_str());
}
