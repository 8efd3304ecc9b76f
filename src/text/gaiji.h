// External characters: the built-in substitutes, the -g file, the -zg dump,
// and the two-digit hexadecimal reader shared with the search-term parser.
#pragma once

#include "base/report.h"

// Two hex digits at *p: 0..255, or -1; *p advances past what was read
// (2 on success, 1 when the first digit is bad, 2 when the second is), but
// never past the terminating NUL.
int hexbyte(const char **p);
// One entry "LLTT<space or tab>text" into gaijitab; 0, or -1 for a bad entry.
int setgaiji(const char *entry);
// The built-in entries, in code order; -1 at the first that fails.
int loadgaiji();
// The -g file (settings.gaijifile), line by line; -1 when it cannot be opened
// or any line was bad (each reported with its line number, to msgs; null:
// printed).
int readgaiji(msgsink *msgs = nullptr);
// The -zg report: every set entry as "%02x%02x\t%s".
int dumpgaiji();

constexpr int builtingaijicount = 259;
extern const char *const builtingaiji[builtingaijicount];
