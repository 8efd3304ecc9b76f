// SLS reader: labelled items, item n for radical n, each with a list of
// element numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "base/numlist.h"

int slsopen(const char *path);
int slsclose();
int slshead();
int slsitem(uint32_t n, numlist &list);
// flag 0: the first item, else the next one; out receives the whole item.
int slsnext(int flag, std::vector<unsigned char> &out);
// The items the open file has: those its count declares and its file holds.
// A radical list of the stroke index names them; anylength when closed.
uint64_t slsroom();
// Label size of the open file's header (0 when closed).
uint32_t slslabelsize();
