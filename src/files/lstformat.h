// LST file layout, understood in this one place by the reader and the writer.
//
// OFFSET   SIZE  DESCRIPTION
//      0     42  header: not read (zero when written)
//     42      4  K, the record count, unsigned
//     46      8  not read
// 54 * n     54  record n, n = 1..K (lstrec):
//   + 0      42    headword, Shift-JIS, NUL-terminated unless it fills the field
//   + 42      4    kanji page, signed: -1 for an ordinary entry, else the kanji
//                  dictionary page at whose offset 0 the entry begins
//   + 46      4    page of the entry's text position
//   + 50      4    offset of the text position within that page
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int lstrecsize = 54;
constexpr int lstheadsize = 42; // also the headword column of the listings

enum : size_t {
    lsthdrlen = lstrecsize, // the header is one record long
    lstocount = 42,         // header: record count
    lstokanji = 42,         // record: kanji page
    lstopage = 46,          // record: page
    lstooffset = 50,        // record: offset
};

// Byte offset of record n (from 1); the header is "record 0".
inline uint64_t lstrecpos(uint32_t n) {
    return uint64_t(lstrecsize) * n;
}
// Whole records that a file of size bytes holds after its header.
inline uint64_t lstrecords(uint64_t size) {
    return size < lsthdrlen ? 0 : (size - lsthdrlen) / lstrecsize;
}
