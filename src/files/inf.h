// INF reader: per-page tables (character attributes, links, headwords) that
// describe the DAT page of the same number. State private to inf.cpp.
#pragma once

#include <cstdint>

#include "files/dat.h"
#include "files/infformat.h"
#include "files/reader.h"

struct infstate;
using infreader = readerof<infstate>;
extern template class readerof<infstate>;

// One 20-byte record of a page's link table.
struct inflink {
    uint32_t pos; // byte offset of the link mark in the DAT page
    uint32_t len;
    uint32_t type;   // 20003: the fourth multimedia table for a figure
    uint32_t target; // record number from 1 in the DHLINK table
    char label[4];
};

int infopen(infreader &r, const char *path);
int infclose(infreader &r);
bool infisopen(const infreader &r);
int infhead(infreader &r);
int infpage(infreader &r, uint32_t page);
// Each page's tables beside the text of the DAT page of the same number,
// which dat loads.
int infdump(infreader &r, datreader &dat, uint32_t first, uint32_t last);

// The first record of the loaded page's link table whose text position is
// pos: 0 and the record, or -1 (none, no page loaded, table outside the page).
int inffindlink(const infreader &r, uint32_t pos, inflink &out);
