// Failure messages through the output writer, each one noted for the status.
#include "text/fail.h"

#include <cstdarg>

#include "base/message.h"
#include "base/settings.h"
#include "base/status.h"
#include "text/output.h"
#include "text/utf8.h"

int putfail(const char *s) {
    setfailed();
    return putmsg(s);
}

int putfailf(const char *fmt, ...) {
    setfailed();
    va_list ap;
    va_start(ap, fmt);
    const char *s = vmsgfmt(fmt, ap);
    va_end(ap);
    return putmsg(s);
}

void putreadfail(const char *path) {
    putfailf("%s: ファイル %s が読めません\n", progname, dispname(path).c_str());
}
