// Element-number lists: the 32-bit numbers (list records from 1, or radical
// numbers) that IDX, DN and SLS files file under a key or an item.
#pragma once

#include <cstdint>
#include <vector>

// The count is the size.
using numlist = std::vector<uint32_t>;

// No bound on a list's length is known but the file's size.
constexpr uint64_t anylength = UINT64_MAX;

class rofile;
// Reads count 32-bit element numbers at byte start of f (of filesize bytes)
// into out, in host order. A list longer than maxcount (what the numbers can
// name: a list of distinct records is no longer than the list file has
// records) or one that would run past the end of the file is damaged, and
// is refused before anything is allocated, so a damaged count costs nothing.
int readnumlist(rofile &f, uint64_t filesize, uint64_t start, uint32_t count, uint64_t maxcount,
                numlist &out);
