// DHLINK table layout, understood in this one place by the reader and the writer.
//
// OFFSET             SIZE    DESCRIPTION
// 16 * (n - 1)          8    record n (from 1): base name of a multimedia file,
//                            up to 8 characters, NUL-terminated when shorter
// 16 * (n - 1) + 8      8    not read (zero when written)
// There is no header and no count: a record past the end fails at the read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/dhlink.h"

enum : size_t { linknamelen = 8 };

// Byte offset of record n (n from 1).
inline uint64_t linkrecpos(uint32_t n) {
    return uint64_t(linkrecsize) * (n - 1);
}
