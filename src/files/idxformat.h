// IDX file layout, understood in this one place: header field offsets, the
// item layout, page positions and the tree rule, for the reader, the writer
// and the suffix-index builder.
//
// Header: eighteen 32-bit little-endian fields.
// OFFSET  SIZE  DESCRIPTION
//      0     4  hdrsize: offset of the first page
//      4     4  reserved (copied, never read)
//      8     4  lsttab: offset of the element-number table
//     12    12  reserved (copied, never read)
//     24     4  npages: total pages (reported only)
//     28     4  pagesize: bytes per page (low 16 bits)
//     32     4  pageitems: items per page
//     36     4  itemsize: bytes per item (low 16 bits), keysize + 8
//     40     4  keysize: bytes of an item's key field (low 16 bits), 1..20
//     44     4  nlevels: page levels, 1..6
//     48    24  levelpages[0..5]: pages on each level, root (level 0) first
//
// Pages: from hdrsize, the pages of level 0, then of level 1, ...; page p of
// level L at hdrsize + pagesize * (levelpages[0] + ... + levelpages[L-1] + p).
// A page is pageitems slots of itemsize bytes, used ones first; an empty slot
// is 0xFF bytes (only its first byte is tested).
//
// Item:
// OFFSET       SIZE     DESCRIPTION
//      0       keysize  key, NUL-padded; a key filling the field has no NUL
//      keysize 4        list offset, relative to lsttab
//      keysize+4 4      count of 32-bit element numbers in the list
//
// Tree rule: the leaf level (nlevels - 1) holds every key in ustrncmp order;
// item i of page p on an inner level stands for child page p * pageitems + i
// of the next level and is a byte copy of that child's last used item;
// levelpages[L] = ceil(levelpages[L + 1] / pageitems), down to one root page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/byteorder.h"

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

// Header field offsets.
enum : size_t {
    ohdrsize = 0,
    olsttab = 8,
    onpages = 24,
    opagesize = 28,
    opageitems = 32,
    oitemsize = 36,
    okeysize = 40,
    onlevels = 44,
    olevelpages = 48,
};

constexpr size_t idxhdrlen = 72;
constexpr int idxmaxlevels = 6;
constexpr uint32_t idxmaxkey = 20;
constexpr unsigned char idxemptybyte = 0xFF;

// The geometry in use: the header fields with the low 16 bits taken where
// the format says so.
struct idxlayout {
    uint32_t hdrsize = idxhdrlen;
    uint32_t lsttab = 0;
    uint32_t pagesize = 0;
    uint32_t pageitems = 0;
    uint32_t itemsize = 0;
    uint32_t keysize = 0;
    uint32_t nlevels = 0;
    uint32_t levelpages[idxmaxlevels] = {};
};

idxlayout idxlayoutof(const idxheader &h);

// The geometry the reader accepts: nlevels 1..6, keysize 1..20, itemsize at
// least keysize + 8, pageitems at least 1, pageitems * itemsize within
// pagesize. Every helper below that takes a page assumes this.
bool idxlayoutok(const idxlayout &l);

// The header as stored: each field least significant byte first.
void idxputhdr(unsigned char *out, const idxheader &h);

// Tree rule. Leaf pages for nkeys keys: at least one, as an empty index has
// an empty root page.
uint64_t idxleafpages(uint64_t nkeys, uint32_t pageitems);
// Fills levelpages[0..n-1] (root first, leaf last) from the leaf page count
// and zeroes the rest; returns n, the number of levels, or -1 when the
// levels do not shrink to one page within six (pageitems 0 or 1 with more
// than one leaf page, or too many pages).
int idxtree(uint64_t leafpages, uint32_t pageitems, uint32_t levelpages[idxmaxlevels]);

// Byte offset of page 0 of a level (0 <= level <= nlevels), and of page p of
// a level, in wide arithmetic so that no field value can overflow it.
uint64_t idxlevelpos(const idxlayout &l, int level);
inline uint64_t idxpagepos(const idxlayout &l, int level, uint64_t page) {
    return idxlevelpos(l, level) + uint64_t(l.pagesize) * page;
}

// Items within a page buffer of pagesize bytes.
inline unsigned char *idxslot(unsigned char *page, const idxlayout &l, uint32_t i) {
    return page + size_t(i) * l.itemsize;
}
inline const unsigned char *idxslot(const unsigned char *page, const idxlayout &l, uint32_t i) {
    return page + size_t(i) * l.itemsize;
}
inline bool idxisempty(const unsigned char *slot) {
    return slot[0] == idxemptybyte;
}
inline const char *idxitemkey(const unsigned char *slot) {
    return reinterpret_cast<const char *>(slot);
}
inline uint32_t idxitemoffset(const unsigned char *slot, const idxlayout &l) {
    return get32le(slot + l.keysize);
}
inline uint32_t idxitemcount(const unsigned char *slot, const idxlayout &l) {
    return get32le(slot + l.keysize + 4);
}

// Writes a used item into a slot: the key cut to keysize bytes and padded
// with NUL, then offset and count, then NUL up to itemsize.
void idxputitem(unsigned char *slot, const idxlayout &l, std::string_view key, uint32_t offset,
                uint32_t count);
// Empties the slots from slot `from` on, and any page bytes after the last
// slot, with 0xFF.
void idxfillempty(unsigned char *page, const idxlayout &l, uint32_t from);
// Index of the last used slot of a page, or -1 when every slot is empty.
int idxlastused(const unsigned char *page, const idxlayout &l);

// The inner levels of a tree whose leaf level is written, from the leaf's
// parent up to the root, by the tree rule: each item a copy of the last used
// item of the next child page, a child whose last slot is empty ending its
// parent page. The pages are reached through idxpages, so that a tree built
// in memory and one built in a file follow the same rule.
class idxpages {
  public:
    // Reads pagesize bytes at pos into buf, which is 0xFF beforehand: a
    // short read leaves the rest so (the implementer reports it).
    virtual void readpage(uint64_t pos, unsigned char *buf) = 0;
    virtual bool writepage(uint64_t pos, const unsigned char *buf) = 0;
    // Called before each inner page is composed (a safe point of a long build).
    virtual void nextpage() {}

  protected:
    ~idxpages() = default;
};
// page and child are buffers of pagesize bytes; false when a write fails.
bool idxinner(const idxlayout &l, idxpages &io, unsigned char *page, unsigned char *child);
// The same for a whole tree in memory: file holds the IDX file's bytes.
void idxinner(const idxlayout &l, unsigned char *file);
