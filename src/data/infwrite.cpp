// INF writer (not built yet).
#include "data/infwrite.h"

std::string infbuild(const std::vector<infpagedesc> &) { return {}; }
