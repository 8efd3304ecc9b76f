// Catalogue (not built yet).
#include "driver/catalogue.h"

// Both tables hold only null strings, and every findfile lookup comes back empty.
const menurow menutab[menucount] = {};
const idxrow idxtab[idxcount] = {};
path_t findfile(const char *, const char *) { return std::nullopt; }
std::string makepath(const char *, const char *, const char *) { return {}; }
