// SLS writer: 32-byte header, labelled items, element-number table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/numlist.h"

struct slsentry {
    std::string label; // at most labelsize bytes (NUL-padded)
    std::string aux;   // at most auxsize bytes
    numlist nums;
};

// items[0] is item 1; item size is labelsize + auxsize + 16.
std::string slsbuild(const std::vector<slsentry> &items, uint32_t labelsize, uint32_t auxsize = 0);
