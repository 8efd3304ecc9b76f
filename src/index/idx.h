// IDX reader: a fixed-geometry B-tree of sorted keys with an element-number
// table. One file open at a time; state private to idx.cpp.
#pragma once

#include <cstdint>
#include <vector>

// Element numbers (LST record numbers from 1, or radical numbers); the
// count is the size.
using numlist = std::vector<uint32_t>;

class rofile;
// Reads count 32-bit element numbers at byte start of f (of filesize bytes)
// into out, in host order. A list that would run past the end of the file is
// refused before anything is allocated, so a damaged count costs nothing.
// The element-number lists of IDX, DN and SLS files are all read this way.
int readnumlist(rofile &f, uint64_t filesize, uint64_t start, uint32_t count, numlist &out);

// The 72-byte header as read and converted (eighteen 32-bit fields).
struct idxheader {
    uint32_t hdrsize;
    uint32_t reserved1;
    uint32_t lsttab;
    uint32_t reserved3, reserved4, reserved5;
    uint32_t npages;
    uint32_t pagesize;
    uint32_t pageitems;
    uint32_t itemsize;
    uint32_t keysize;
    uint32_t nlevels;
    uint32_t levelpages[6];
};
static_assert(sizeof(idxheader) == 72);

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
