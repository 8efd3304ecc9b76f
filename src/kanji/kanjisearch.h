// Kanji search (-m2) by reading or kanji, total strokes and radical.
#pragma once

struct bushurow {
    const char *name; // hiragana, Shift-JIS
    int number;
};
constexpr int bushucount = 254;
extern const bushurow bushutab[bushucount];
extern char bushuname[32];

int kanjisearch(const char *term);
// The radical number of a name or ".number" field; 0 when none fits.
int bushufind(const char *field, const char *&name);
