// DHLINK reader: multimedia-link tables of 16-byte records (8-byte base name).
#pragma once

#include <cstdint>

#include "files/dhlinkformat.h"
#include "files/reader.h"

struct linkstate;
using linkreader = readerof<linkstate>;
extern template class readerof<linkstate>;

int linkopen(linkreader &r, const char *path);
int linkclose(linkreader &r);
int linkread(linkreader &r, uint32_t n, unsigned char out[linkrecsize]);
bool linkisopen(const linkreader &r);
