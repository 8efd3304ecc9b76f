// DN writer (not built yet).
#include "kanji/dnwrite.h"

std::string dnbuild(const std::vector<numlist> &, uint32_t) { return {}; }
