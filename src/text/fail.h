// Failure messages of the process itself (the start-up, the index builds):
// the printed sink, which writes a message as putmsg writes every message,
// and its shorthands; each failure is noted, so that the run ends with the
// failure status.
#pragma once

#include "base/report.h"

// The printed form of messages: through the output writer.
msgsink &printsink();

int putfail(const char *s);
int putfailf(const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 1, 2)));
// "%s: ファイル %s が読めません": the system failed a read of the file at path,
// or its lookup; to the sink (null: printed). Installed with setreadfail.
void putreadfail(const char *path, msgsink *to);
