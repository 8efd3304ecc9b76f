// Position display and full print (not built yet).
#include "data/showpos.h"

int showpos(const char *) { return -1; }
int showall() { return -1; }
