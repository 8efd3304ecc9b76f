// Options (not built yet).
#include "driver/options.h"
#include "driver/settings.h"

int envopts() { return 0; }
int parseopt(const char *) { return 0; }
void usage() { progexit(1); }
