// INF reader (not built yet).
#include "data/inf.h"

// Each call here fails at once: infisopen gives false, the others -1, and no inflink is filled.
int infopen(const char *) { return -1; }
int infclose() { return -1; }
bool infisopen() { return false; }
int infhead() { return -1; }
int infpage(uint32_t) { return -1; }
int infdump(uint32_t, uint32_t) { return -1; }
int inffindlink(uint32_t, inflink &) { return -1; }
