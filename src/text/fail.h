// Failure messages: written as putmsg and putmsgf write every message, and
// noted, so that the run ends with the failure status.
#pragma once

int putfail(const char *s);
int putfailf(const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 1, 2)));
// "%s: ファイル %s が読めません": the system failed a read of the file at path,
// or its lookup (installed with setreadfail).
void putreadfail(const char *path);
