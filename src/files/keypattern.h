// Wildcard patterns (text/pattern.h) over the keys of a reading index and
// its suffix index: which items a pattern matches, the three paths through
// the indexes, and the walk that keeps every path to the same answer.
//
// Which items a pattern matches. An item of the reading index stands for
// one reading: its key, when the key is at least two bytes shorter than its
// field (the reading whole); otherwise the reading of the item's first
// element as the suffix index builder takes it (the headword up to its 【,
// or the first line of the entry's text, as kana), which the key begins
// with. The suffix index files that same reading, reversed two bytes at a
// time and cut to the field (so keeping its last characters), under the
// same list. A pattern matches an item when it matches that reading whole,
// and then every element of the item is the pattern's. So:
// - a whole key matches when the pattern matches it;
// - a key that may be cut (cut at the back in the reading index, at the
//   front in the suffix index: a suffix key is whole when shorter than its
//   field) is ruled out when no reading that begins (ends) with it matches,
//   taken without more when every such reading does, and otherwise decided
//   by the item's reading, which the caller recovers.
// Every path thus gives the same items: those whose reading matches. The
// key part only saves reading the entries. (Two long readings that share
// their first ten kana are one item, which follows its first element's
// reading, as the suffix index does.)
//
// The paths: the literal prefix narrows the reading index to the keys that
// begin with it; a literal suffix, reversed, narrows the suffix index; else
// every key of the reading index is matched. The walk gives the items in the
// order of the reading index's keys on every path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/numlist.h"
#include "files/idx.h"
#include "text/pattern.h"

// The index a key was read from.
enum class keyorder {
    forward, // the reading index (and the spelling index): a long key keeps its first bytes
    reversed // the suffix index: its keys reversed two bytes at a time, keeping the last ones
};

// Whether a key of keylen bytes, as stored in a field of keysize bytes, may
// be a longer string cut to the field.
constexpr bool keymaycut(size_t keylen, uint32_t keysize, keyorder o) {
    return o == keyorder::forward ? keylen + 2 > keysize : keylen >= keysize;
}

// What a key (its bytes up to its NUL or the field's end) holds of its
// reading, in reading order: the key itself in the reading index; a suffix
// key turned back (all of it when whole, else its pairs of bytes, the last
// characters of the reading).
std::string keyreading(std::string_view key, uint32_t keysize, keyorder o);

// The rule above on one stored key: patyes or patno when the key decides,
// patmaybe when the item's reading must.
patresult patkey(const pattern &p, std::string_view key, uint32_t keysize, keyorder o);

enum class patpath {
    prefix, // the reading index, keys that begin with the literal prefix
    suffix, // the suffix index, keys that begin with the literal suffix reversed
    scan    // every key of the reading index
};

// The path for p: the longer of its literal prefix and suffix (in
// characters; the prefix when they are as long), the suffix only where
// there is a suffix index (suffixindex); a scan when neither is there.
patpath patchoose(const pattern &p, bool suffixindex);
// The key the path's enumeration starts from (idxprefix's key): the literal
// prefix cut to keysize - 1 bytes (a key that may be cut holds as many), or
// the last pairs of bytes of the literal suffix reversed as the suffix index
// stores it and cut to keysize; empty for a scan.
std::string patstart(const pattern &p, patpath path, uint32_t keysize);

// An item the walk found.
struct patfound {
    std::string key; // its key in the reading index, as stored
    numlist list;    // its elements
};
// Recovers an item's reading from its list (its first element's); 0, or -1
// when it cannot be had.
using patreader = std::function<int(const numlist &list, std::string &reading)>;

// Walks the open index along path (the reading index for prefix and scan,
// the suffix index for suffix) and appends the items p matches to out,
// ordered as the reading index orders their keys. The reading is asked for
// only where the rule needs it, and on the suffix path for a cut key, whose
// item's key in the reading index it gives (the reading cut to the field).
// An item whose reading cannot be had is kept, so that the search shows it
// with its failure as it shows any other: under its key on the reading
// index's paths, under what its suffix key holds on the suffix path. 0, or
// -1 when no index is open.
int patwalk(idxreader &ix, const pattern &p, patpath path, const patreader &reading,
            std::vector<patfound> &out);
