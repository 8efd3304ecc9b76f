// LST writer (not built yet).
#include "data/lstwrite.h"

std::string lstbuild(const std::vector<lstentry> &) { return {}; }
