// Parameter report (not built yet).
#include "driver/params.h"

int showparams() { return 0; }
