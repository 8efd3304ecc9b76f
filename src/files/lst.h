// LST reader: a 54-byte header and 54-byte records naming a headword and its
// text position. One file open at a time in a reader object; its state is
// private to lst.cpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/dat.h"
#include "files/lstformat.h"
#include "files/reader.h"

struct lststate;
using lstreader = readerof<lststate>;
extern template class readerof<lststate>;

// One record as stored: the fields are decoded by the accessors below.
struct lstrec {
    unsigned char raw[lstrecsize];
};

// The headword: up to its NUL, or all 42 bytes when it has none.
std::string_view lstheadword(const lstrec &r);
// Kanji page field (bytes 42-45), signed: -1 for an ordinary entry.
int32_t lstkanjipage(const lstrec &r);
// Page and offset fields (bytes 46-53), whatever the kanji page says.
textpos lstrawpos(const lstrec &r);
// The entry's text position: (page, offset), or (kanji page, 0).
textpos lstpos(const lstrec &r);

int lstopen(lstreader &r, const char *path);
int lstclose(lstreader &r);
int lsthead(lstreader &r);
int lstread(lstreader &r, uint32_t n, lstrec &out);
int lstnext(lstreader &r, int flag, lstrec &out);
// Up to n records in file order from record first (from 1) into out, in
// one read, for passes over a whole list: the number of whole records
// read, fewer at the end of the file, or -1 (none open, first 0, a failed
// read). Like lstnext it reads on to the end of the file.
long lstblock(lstreader &r, uint32_t first, uint32_t n, lstrec *out);
// The records the open list has: those its count declares and its file
// holds. The element numbers of an index name them, so no sound list of
// numbers is longer; anylength when no list file is open.
uint64_t lstroom(const lstreader &r);
bool lstisopen(const lstreader &r);
// The same for the list file at path, read without opening the reader;
// anylength when it cannot be read.
uint64_t lstroomof(const char *path);
