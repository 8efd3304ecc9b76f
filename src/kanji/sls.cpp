// SLS reader (not built yet).
#include "kanji/sls.h"

// Placeholder results: the int calls return -1 without touching their output arguments; the size
// is 0.
int slsopen(const char *) { return -1; }
int slsclose() { return -1; }
int slshead() { return -1; }
int slsitem(uint32_t, numlist &) { return -1; }
int slsnext(int, std::vector<unsigned char> &) { return -1; }
uint32_t slslabelsize() { return 0; }
