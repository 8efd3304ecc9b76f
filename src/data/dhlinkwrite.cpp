// DHLINK writer (not built yet).
#include "data/dhlinkwrite.h"

std::string dhlinkbuild(const std::vector<std::string> &) { return {}; }
