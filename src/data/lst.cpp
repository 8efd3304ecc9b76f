// LST reader (not built yet).
#include "data/lst.h"

// Opening, reading and closing all give -1 and leave the lstrec untouched; the accessors give an
// empty headword, page -1 or position 0, 0.
std::string_view lstheadword(const lstrec &) { return {}; }
int32_t lstkanjipage(const lstrec &) { return -1; }
textpos lstrawpos(const lstrec &) { return {0, 0}; }
textpos lstpos(const lstrec &) { return {0, 0}; }
int lstopen(const char *) { return -1; }
int lstclose() { return -1; }
int lsthead() { return -1; }
int lstread(uint32_t, lstrec &) { return -1; }
int lstnext(int, lstrec &) { return -1; }
