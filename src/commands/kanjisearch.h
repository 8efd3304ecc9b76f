// Kanji search (-m2): a term of reading or kanji, total stroke count and
// radical, each criterion collecting kanji entries from its own files; the
// entries shown are those on which every criterion that found anything agrees.
// Also the radical-name table and its lookup.
#pragma once

#include "commands/results.h"

struct bushurow {
    const char *name; // hiragana, Shift-JIS
    int number;
};
constexpr int bushucount = 254;
// In ascending byte order of the names, the order in which they are searched.
extern const bushurow bushutab[bushucount];
// The name of the radical the last successful bushufind found.
extern char bushuname[32];

// Searches one term: 0 when the search ran to its end (also when nothing was
// found), -1 when a file could not be opened or memory ran out, termrefused
// for a malformed term or one without a criterion.
int kanjisearch(const char *term, resultwriter &out = printer());
// The radical number of a name (a prefix, kana or romanised) or ".number"
// field, with name pointing at bushuname; 0 when no row fits (name not set),
// -1 for a null field.
int bushufind(const char *field, const char *&name);
