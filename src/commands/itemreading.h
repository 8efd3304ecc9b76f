// The reading behind a key of the whole dictionary's reading index that may
// have been cut to its field: what the suffix index builder (-f) files the
// key's item under, and what a wildcard pattern (files/keypattern.h)
// matches it by, so that both take it alike.
#pragma once

#include <cstdint>
#include <string>

#include "files/readers.h"

// The reading of list record n: its headword up to its 【 (or the external
// character F4AE) as kana, or, for a headword without one, the first line of
// the record's entry text as kana (kanaread), read from the text at the
// record's own page and offset. text is a buffer of the caller's for the
// entry. 0, or -1 when the record or its text cannot be read.
int recreading(lstreader &lst, datreader &dat, uint32_t n, std::string &reading, std::string &text);

// The kana of text as the suffix index builder takes them (kanaread), into
// out: up to the first line end, 【 or F4AE, hiragana, katakana as hiragana
// and the long mark kept, anything else left out.
void kanaread(const char *text, std::string &out);
// The same in a buffer that the next call overwrites.
const char *kanaread(const char *text);
// The first two-byte unit of text that is one of set's (pairs of bytes), or
// null; text is walked two bytes at a time.
const char *findchars(const char *text, const char *set);
