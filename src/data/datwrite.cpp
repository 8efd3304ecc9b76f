// DAT writer (not built yet).
#include "data/datwrite.h"

std::string datbuild(const std::vector<std::string> &) { return {}; }
