// External characters (not built yet).
#include "text/gaiji.h"

int hexbyte(const char **) { return -1; }
int setgaiji(const char *) { return -1; }
int loadgaiji() { return 0; }
int readgaiji() { return 0; }
int dumpgaiji() { return 0; }
