// Kanji search (-m2): a term of reading or kanji, total stroke count and
// radical, each criterion collecting kanji entries from its own files; the
// entries shown are those on which every criterion given agrees (none when
// one of them found nothing).
// Also the radical-name table and its lookup.
#pragma once

#include "commands/results.h"
#include "commands/session.h"

struct bushurow {
    const char *name; // hiragana, Shift-JIS
    int number;
};
constexpr int bushucount = 254;
// In ascending byte order of the names, the order in which they are searched.
extern const bushurow bushutab[bushucount];

// Searches one term: 0 when the search ran to its end (also when nothing was
// found), -1 when a file could not be opened or memory ran out, termrefused
// for a malformed term or one without a criterion. The files are the
// session's located paths (locatekanji).
int kanjisearch(const char *term, session &s, const request &rq, resultwriter &out);
// The radical number of a name (a prefix, kana or romanised, converted in
// ks) or ".number" field, with name pointing at the row's name; 0 when no
// row fits (name not set), -1 for a null field.
int bushufind(keystate &ks, const char *field, const char *&name);
