// DN file layout, shared by the reader and the writer: a 64-byte header of
// 32-bit little-endian words, an item array, and the element-number table.
//
// Header:
// OFFSET  SIZE  DESCRIPTION
//      0     4  header size (reported only; the items do not move with it)
//      4     4  not used
//      8     4  element-number table offset: the base of every list
//     12    28  not used
//     40     4  item count: items 1 to this exist
//     44     4  item size: the stride of the item array
//     48    16  not used
//
// Item n (from 1) at 64 + (n - 1) * item size; only its first 12 bytes count:
// OFFSET  SIZE  DESCRIPTION
//      0     4  list offset, relative to the element-number table offset
//      4     4  list length: number of 32-bit element numbers
//      8     4  not used
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t dnhdrlen = 64;
constexpr size_t dnhdrwords = dnhdrlen / 4;

// Header word indexes.
enum : size_t { dnwhdrsize = 0, dnwtable = 2, dnwcount = 10, dnwitemsize = 11 };

// The part of an item that is read, and its fields.
constexpr size_t dnitemlen = 12;
enum : size_t { dnolistoff = 0, dnolistlen = 4 };

inline uint64_t dnitempos(uint32_t itemsize, uint32_t n) {
    return dnhdrlen + uint64_t(n - 1) * itemsize;
}

// The stroke counts the kanji dictionary's DN indexes answer: total strokes
// of a kanji (dn310000) and strokes of a radical (dn320000), from 1.
constexpr int dnmaxstrokes = 33;
constexpr int dnmaxradicalstrokes = 17;
