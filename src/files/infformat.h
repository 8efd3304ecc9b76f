// INF file layout, understood in this one place by the reader and the writer.
//
// OFFSET             SIZE    DESCRIPTION
//      0                4    N, the number of pages (one per DAT page)
//      4                4    not used
// 8 + 8 * (p - 1)       4    page p: absolute file offset of its data
// 12 + 8 * (p - 1)      4    page p: length of its data, at most 65535
// anywhere         length    page p's data, beginning with the page header:
//   + 0                 4      address of the attached-information table (shown only)
//   + 4                 4      not used
//   + 8                 4      address of the character-attribute table
//   + 12                4      its size in bytes
//   + 16                4      address of the link table
//   + 20                4      its size
//   + 24                4      address of the headword-information table
//   + 28                4      its size
//   + 32                4      address of the data table (shown only)
//   + 36                4      not used
//   + 40                4      address of the headword-data table
//   + 44                4      its size
// Addresses are absolute file offsets; a table lies at (address - the page's
// file offset) in the page data. Records per table: size / record size.
//
// Character-attribute record, 12 bytes: text position, span length, code.
// Link record, 20 bytes: text position, span length, type, target (DHLINK
//   record number from 1), element label (4 characters, no NUL).
// Headword-information record, 12 bytes: number label (4 characters, no NUL),
//   text position, span length.
// Headword-data record, 264 bytes: 8 bytes not read, then the headword text,
//   NUL-terminated unless it fills its 256 bytes; record i belongs to
//   headword-information record i.
// Text positions are byte offsets in the DAT page of the same number.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t infmaxpage = 65535; // longest page data

enum : size_t {
    infhdrlen = 8,
    infdirlen = 8,
    infooffset = 0, // directory entry: file offset of the page data
    infolength = 4, // directory entry: length of the page data
};

// Byte offset of page p's directory entry (p from 1).
inline uint64_t infdirpos(uint32_t p) {
    return infhdrlen + uint64_t(infdirlen) * (p - 1);
}

// Page header fields, as offsets in the page data.
enum : size_t {
    infphextra = 0, // attached-information table address
    infphdata = 32, // data table address
    infphlen = 48,  // twelve words
};

// Where a table's address and size stand in the page header, and its record size.
struct inftable {
    size_t addrat;
    size_t sizeat;
    size_t recsize;
};
constexpr inftable infattrtab{8, 12, 12};
constexpr inftable inflinktab{16, 20, 20};
constexpr inftable infheadtab{24, 28, 12};
constexpr inftable infhdatatab{40, 44, 264};

// Fields within the records.
enum : size_t {
    infattrpos = 0,
    infattrlen = 4,
    infattrcode = 8,
    inflinkpos = 0,
    inflinklen = 4,
    inflinktype = 8,
    inflinktarget = 12,
    inflinklabel = 16,
    infheadlabel = 0,
    infheadpos = 4,
    infheadlen = 8,
    infhdatatext = 8,
    infhdatatextlen = 256,
    inflabellen = 4,
};
