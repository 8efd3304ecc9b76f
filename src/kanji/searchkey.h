// Search terms to index keys: match markers, romanised input, code escapes.
#pragma once

enum { matchexact = 0, matchprefix = 1, matchsuffix = 2 };

// The key (at most 20 bytes) of the last searchkey call.
extern char keybuf[21];

// The key of term with its match kind, or null (after its message, if any).
const char *searchkey(const char *term, int &kind);
// Romanised input, capitals and escapes to Shift-JIS; null for a bad escape.
const char *tokana(const char *text);
