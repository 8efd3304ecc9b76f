// IDX writer (not built yet).
#include "index/idxwrite.h"

std::string idxbuild(const std::vector<idxentry> &, const idxgeom &) { return {}; }
