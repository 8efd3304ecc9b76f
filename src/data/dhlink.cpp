// DHLINK reader (not built yet).
#include "data/dhlink.h"

int linkopen(const char *) { return -1; }
int linkclose() { return -1; }
int linkread(uint32_t, unsigned char *) { return -1; }
