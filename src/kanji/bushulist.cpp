// Radical list (not built yet).
#include "kanji/bushulist.h"

int bushulist() { return 0; }
