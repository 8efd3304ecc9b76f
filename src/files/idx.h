// IDX reader: a fixed-geometry B-tree of sorted keys with an element-number
// table. One file open at a time; state private to idx.cpp.
#pragma once

#include <cstdint>

#include "base/numlist.h"
#include "files/idxformat.h"

int idxopen(const char *path);
int idxclose();
int idxhead();
int idxpage(int level, int page);
// count numbers from lsttab + offset into out (resized to count).
int idxnums(uint32_t offset, uint32_t count, numlist &out);
int idxfind(const char *key, numlist &list);
// next = 0 starts an enumeration, otherwise continues it; found points to
// foundkey (the delivered key, at most keysize bytes, NUL-terminated).
int idxprefix(const char *key, int next, const char *&found, numlist &list);
int idxkeys(int showcount);

// For the suffix-index builder: the open index's header, its page buffer
// (the last page loaded) and the path it was opened with; null when closed.
const idxheader *idxgethdr();
const unsigned char *idxgetpage();
const char *idxgetpath();
