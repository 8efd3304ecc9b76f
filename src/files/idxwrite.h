// IDX writer: builds an IDX file from sorted leaf keys by the tree rule, with
// any geometry. The format's field layout is shared with idx.cpp (idxformat.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/numlist.h"

struct idxgeom {
    uint32_t keysize = 20;
    uint32_t pageitems = 32;
    uint32_t itemsize = 0; // 0: keysize + 8
    uint32_t pagesize = 0; // 0: pageitems * itemsize
    uint32_t hdrsize = 72; // below 72: 72
};

struct idxentry {
    std::string key; // Shift-JIS bytes; cut to keysize
    numlist nums;    // element numbers
};

// The bytes of an IDX file holding the entries in the order given (callers
// sort them by ustrncmp): header, pages of every level, element-number table
// (the lists in entry order). Empty when the geometry is outside the format
// (keysize 0 or above 20, itemsize below keysize + 8 or above 65535, pageitems
// 0, pagesize below pageitems * itemsize or above 65535) or when the tree
// would need more than six levels.
std::string idxbuild(const std::vector<idxentry> &entries, const idxgeom &g = {});
