// Kanji search (not built yet).
#include "kanji/kanjisearch.h"

const bushurow bushutab[bushucount] = {};
char bushuname[32];
int kanjisearch(const char *) { return 0; }
int bushufind(const char *, const char *&) { return 0; }
