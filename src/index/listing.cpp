// Key and headword listings (not built yet).
#include "index/listing.h"

int keylist() { return 0; }
int headlist() { return 0; }
