// Suffix index builder (not built yet).
#include "index/revidx.h"

int buildrevidx(const char *, int) { return 0; }
const char *kanaread(const char *) { return ""; }
const char *revchars(const char *) { return ""; }
const char *findchars(const char *, const char *) { return nullptr; }
