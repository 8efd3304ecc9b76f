// DN reader (not built yet).
#include "kanji/dn.h"

int dnopen(const char *) { return -1; }
int dnclose() { return -1; }
int dnhead() { return -1; }
int dnitem(uint32_t, numlist &) { return -1; }
