// Debug dispatch (not built yet).
#include "data/debuginfo.h"
#include "driver/params.h"

int debuginfo(int letter) { if (letter == 'p') return showparams(); return 0; }
