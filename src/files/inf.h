// INF reader: per-page tables (character attributes, links, headwords) that
// describe the DAT page of the same number. State private to inf.cpp.
#pragma once

#include <cstdint>

#include "files/infformat.h"

// One 20-byte record of a page's link table.
struct inflink {
    uint32_t pos; // byte offset of the link mark in the DAT page
    uint32_t len;
    uint32_t type;   // 20003: the fourth multimedia table for a figure
    uint32_t target; // record number from 1 in the DHLINK table
    char label[4];
};

int infopen(const char *path);
int infclose();
bool infisopen();
int infhead();
int infpage(uint32_t page);
int infdump(uint32_t first, uint32_t last);

// The first record of the loaded page's link table whose text position is
// pos: 0 and the record, or -1 (none, no page loaded, table outside the page).
int inffindlink(uint32_t pos, inflink &out);
