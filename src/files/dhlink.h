// DHLINK reader: multimedia-link tables of 16-byte records (8-byte base name).
#pragma once

#include <cstdint>

#include "files/dhlinkformat.h"

int linkopen(const char *path);
int linkclose();
int linkread(uint32_t n, unsigned char out[linkrecsize]);
