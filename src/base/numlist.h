// Element-number lists: the 32-bit numbers (list records from 1, or radical
// numbers) that IDX, DN and SLS files file under a key or an item (read by
// readerlist, files/reader.h).
#pragma once

#include <cstdint>
#include <vector>

// The count is the size.
using numlist = std::vector<uint32_t>;

// No bound on a list's length is known but the file's size.
constexpr uint64_t anylength = UINT64_MAX;
