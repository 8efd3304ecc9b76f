// Multimedia links (not built yet).
#include "data/links.h"

int showlinks(uint32_t, uint32_t, const char *) { return -1; }
int infdone() { return 0; }
