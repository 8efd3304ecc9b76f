// Search keys (not built yet).
#include "kanji/searchkey.h"

char keybuf[21];
const char *searchkey(const char *, int &) { return nullptr; }
const char *tokana(const char *) { return nullptr; }
