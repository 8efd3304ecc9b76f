// Storage of the settings record, the message buffer and the located paths.
#include "driver/settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "text/output.h"

// Holds the state the program shares and formats messages into one buffer. msgfmt and putmsgf both
// go through vmsgfmt, so a pointer from msgfmt is good only until the next message is formatted.
settingsrec settings;

const char *const progname = "kotomaru";
const char *const progversion = "1.0";
const char *const progdate = "1998/07/20";

std::string msgbuf;

path_t idxpath, revidxpath, lstpath, revlstpath, datpath, infpath;
path_t strokeidxpath, strokelstpath, bushuidxpath, bushulstpath, bushusls1path, bushusls2path;

static const char *vmsgfmt(const char *fmt, va_list ap) {
    va_list copy;
    // Measuring uses up the list it is given, so it runs on a copy and leaves ap for the real
    // pass.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) {
        msgbuf.clear();
        return msgbuf.c_str();
    }
    msgbuf.resize(static_cast<size_t>(n));
    // n leaves out the closing NUL: "p%d" with 12 gives n = 3 and a limit of 4; without the + 1
    // the 2 would be lost.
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

int putmsgf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char *s = vmsgfmt(fmt, ap);
    va_end(ap);
    return putmsg(s);
}

void settingsreset() {
    settings = settingsrec{};
    msgbuf.clear();
    for (path_t *p : {&idxpath, &revidxpath, &lstpath, &revlstpath, &datpath, &infpath,
                      &strokeidxpath, &strokelstpath, &bushuidxpath, &bushulstpath,
                      &bushusls1path, &bushusls2path})
        p->reset();
}

void progexit(int status) {
    // Must come before fflush, so that what it still writes to standard output is flushed too.
    kflush();
    std::fflush(stdout);
    std::exit(status);
}
