// Word search by a wildcard pattern: a term with ? (one character) or * (any
// run) anywhere but as the word search's own x* and *x, matched against the
// readings of an index row or the written forms of the spelling index, and
// shown as the word search shows what it finds (entries, -x keys, -l
// headwords).
#pragma once

#include <cstdint>
#include <string>

#include "commands/results.h"
#include "commands/session.h"

// Whether term, typed in code, is a pattern (text/pattern.h: ispattern of
// its Shift-JIS form); a term that does not convert is none (the word
// search says what is wrong with it).
bool patternterm(const char *term, int16_t code);

// How the word search shows element n of a list open in files (false when
// its record cannot be read), and says that a record is missing: a
// pattern's lists are shown alike.
struct elementshow {
    bool (*show)(uint32_t n, termfiles &files, const request &rq, resultwriter &out);
    void (*missing)(const std::string &key, resultwriter &out);
};

// The heading of a word search of key (matched as match, in the spelling
// index where spell says so) in rq's row, and with -v the column line of
// keys or headwords: a pattern's and wordsearch's alike.
void wordheading(const request &rq, bool spell, int match, const char *key, resultwriter &out);

// Searches a pattern term as wordsearch searches a term, with its results
// (0, -1 when a file cannot be opened, termrefused for a pattern that cannot
// be compiled, after its message). The files are the session's located
// paths (locatewords).
//
// Which keys a pattern matches (files/keypattern.h): in the whole
// dictionary's row, an item whose key may have been cut to its field
// matches by its whole reading, recovered from its first element as the
// suffix index builder recovers it (commands/itemreading.h), whichever index
// the search walks; in any other row a key is taken as it stands (its row
// has no reading to recover), and the row's suffix index is not used, whose
// keys hold other characters of a cut reading. A written form (a literal
// character other than kana) is matched against the spelling index, where
// the dictionary has one, element by element against the forms of a
// headword whose key may have been cut.
int patsearch(const char *term, session &s, const request &rq, resultwriter &out,
              const elementshow &how);
