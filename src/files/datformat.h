// DAT file layout, understood in this one place by the reader and the writer.
//
// OFFSET             SIZE    DESCRIPTION
//      0                4    N, the number of pages
// 4 + 8 * (p - 1)       4    page p: absolute file offset of its data
// 8 + 8 * (p - 1)       4    page p: length of its data, at most 32000
// anywhere         length    page p's data: Shift-JIS, lines end with CR,
//                            entries are separated by an empty line (CR CR)
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t datmaxpage = 32000; // longest page data

enum : size_t {
    dathdrlen = 4,  // the page count
    datdirlen = 8,  // one directory entry
    datooffset = 0, // directory entry: file offset of the page data
    datolength = 4, // directory entry: length of the page data
};

// Byte offset of page p's directory entry (p from 1).
inline uint64_t datdirpos(uint32_t p) {
    return dathdrlen + uint64_t(datdirlen) * (p - 1);
}
