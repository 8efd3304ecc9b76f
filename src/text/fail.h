// Failure messages: written as putmsg and putmsgf write every message, and
// noted, so that the run ends with the failure status.
#pragma once

int putfail(const char *s);
int putfailf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
