// SLS file layout, shared by the reader and the writer: a 32-byte header of
// 32-bit little-endian words, labelled items, and the element-number table.
//
// Header:
// OFFSET  SIZE  DESCRIPTION
//      0     4  header size (reported only)
//      4     4  not used
//      8     4  element-number table offset: base of every list, end of the items
//     12     4  item count: items 1 to this exist
//     16     4  item size: stride of the item array and size of one item
//     20     4  label size L
//     24     4  auxiliary data size A
//     28     4  not used
//
// Item n (from 1) at 32 + (n - 1) * item size, read whole:
// OFFSET   SIZE  DESCRIPTION
//      0      L  label: Shift-JIS, ends at a NUL or after L bytes
//      L      A  auxiliary data, not interpreted
//      L+A    8  not used
//      L+A+8  4  list offset, relative to the element-number table offset
//      L+A+12 4  list length
//      L+A+16    the rest, not used
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t slshdrlen = 32;
constexpr size_t slshdrwords = slshdrlen / 4;

// Header word indexes.
enum : size_t {
    slswhdrsize = 0,
    slswtable = 2,
    slswcount = 3,
    slswitemsize = 4,
    slswlabelsize = 5,
    slswauxsize = 6,
};

// An item is read whole into one buffer, so its size must fit one read.
constexpr uint32_t slsmaxitem = 65535;

// Where an item's list fields stand, and the least item size that holds them.
inline uint64_t slslistoff(uint32_t labelsize, uint32_t auxsize) {
    return uint64_t(labelsize) + auxsize + 8;
}
inline uint64_t slslistlen(uint32_t labelsize, uint32_t auxsize) {
    return uint64_t(labelsize) + auxsize + 12;
}
inline uint64_t slsminitem(uint32_t labelsize, uint32_t auxsize) {
    return uint64_t(labelsize) + auxsize + 16;
}

inline uint64_t slsitempos(uint32_t itemsize, uint32_t n) {
    return slshdrlen + uint64_t(n - 1) * itemsize;
}

// Radical numbers of the kanji dictionary: the SLS items 1 to this.
constexpr int slsmaxradical = 285;
