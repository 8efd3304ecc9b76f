// DN reader: stroke count (item number) to a list of element numbers.
#pragma once

#include <cstdint>

#include "base/numlist.h"

int dnopen(const char *path);
int dnclose();
int dnhead();
int dnitem(uint32_t n, numlist &list);
