// Search terms to index keys: match markers, romanised input, code escapes.
#pragma once

enum { matchexact = 0, matchprefix = 1, matchsuffix = 2 };

// The key (at most 20 bytes) of the last searchkey call.
extern char keybuf[21];

// The key of term with its match kind, or null (after its message, if any).
const char *searchkey(const char *term, int &kind);
// Romanised input, capitals and escapes to Shift-JIS; null for a bad escape,
// a byte that begins no character (0xA0..0xDF, 0xFD..0xFF) or a lead byte
// without its second byte.
const char *tokana(const char *text);
