// DN writer: 64-byte header, items of list offset and length, number table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/numlist.h"

// items[0] is item 1; itemsize at least 12 (the part of an item that is read).
std::string dnbuild(const std::vector<numlist> &items, uint32_t itemsize = 12);
