// IDX reader: a fixed-geometry B-tree of sorted keys with an element-number
// table. One file open at a time in a reader object; its state is private
// to idx.cpp.
#pragma once

#include <cstdint>

#include "base/numlist.h"
#include "files/idxformat.h"
#include "files/lst.h"
#include "files/reader.h"

struct idxstate;
using idxreader = readerof<idxstate>;
extern template class readerof<idxstate>;

int idxopen(idxreader &r, const char *path);
int idxclose(idxreader &r);
int idxhead(idxreader &r);
int idxpage(idxreader &r, int level, int page);
// count numbers from lsttab + offset into out (resized to count).
int idxnums(idxreader &r, uint32_t offset, uint32_t count, numlist &out);
int idxfind(idxreader &r, const char *key, numlist &list);
// next = 0 starts an enumeration, otherwise continues it; found points to
// foundkey (the delivered key, at most keysize bytes, NUL-terminated).
int idxprefix(idxreader &r, const char *key, int next, const char *&found, numlist &list);
int idxkeys(idxreader &r, int showcount);

// The list file whose records the open index's element numbers name, told
// by the caller after the open: the reader that has it open (when one
// does), else its path (null: not known), measured when a list is first
// read. A list is held to its records; with neither, the file's size alone
// bounds it. Forgotten when the index closes.
void idxlist(idxreader &r, const lstreader *lst, const char *lstpath);

// For the suffix-index builder: the open index's header, its page buffer
// (the last page loaded) and the path it was opened with; null when closed.
const idxheader *idxgethdr(const idxreader &r);
const unsigned char *idxgetpage(const idxreader &r);
const char *idxgetpath(const idxreader &r);
// Whether a file is open.
bool idxisopen(const idxreader &r);
