// SLS writer (not built yet).
#include "kanji/slswrite.h"

std::string slsbuild(const std::vector<slsentry> &, uint32_t, uint32_t) { return {}; }
