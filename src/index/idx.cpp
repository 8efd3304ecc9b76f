// IDX reader (not built yet).
#include "index/idx.h"
#include <cstdint>

// Opens and reads nothing: whatever the arguments, the int functions return -1 and the getters
// null, and idxnums, idxfind and idxprefix leave their output arguments untouched.
int idxopen(const char *) { return -1; }
int idxclose() { return -1; }
int idxhead() { return -1; }
int idxpage(int, int) { return -1; }
int idxnums(uint32_t, uint32_t, numlist &) { return -1; }
int idxfind(const char *, numlist &) { return -1; }
int idxprefix(const char *, int, const char *&, numlist &) { return -1; }
int idxkeys(int) { return -1; }
const idxheader *idxgethdr() { return nullptr; }
const unsigned char *idxgetpage() { return nullptr; }
const char *idxgetpath() { return nullptr; }
