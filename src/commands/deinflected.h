// Word search with deinflection (--deinflect): a term as typed, then as the
// base forms its deinflection gives, then (a romanised term that found
// nothing) as the spellings people mean by it.
#pragma once

#include <string>
#include <vector>

#include "commands/formfind.h"
#include "commands/results.h"
#include "commands/session.h"

// The word search of term, and for an exact term after its results those
// of each base form the dictionary holds under a mark that fits the way
// from it (every base held, in a text without marks), the longest chain
// first, each base once and each record once. Where all of that finds
// nothing, a romanised term is tried with its capital in lower case, its
// macrons as the other long vowels they may stand for and its unmarked
// long vowels filled in (each spelling that finds anything, with the
// fewest changes first: the index alone cannot tell tokyou from toukyou).
// The results of each base or spelling come between out.basebegin and
// out.baseend, with a closing of their own. What wordsearch returns.
int deinflectsearch(const char *term, session &s, const request &rq, resultwriter &out);

// The base forms of form (internal text) that f finds with a fitting
// mark, each with the records it fits and the way that fits them, the
// longest chain first; a record in seen is left out, and each record taken
// is added to it. A base that shares more than stemmax bytes with form is
// not looked up (the caller knows that no key begins with so much of it).
struct basehits {
    std::string base;
    std::vector<inflreason> reasons;
    std::vector<const formrec *> recs;
};
std::vector<basehits> basesof(std::string_view form, formfinder &f, std::vector<uint32_t> &seen,
                              size_t stemmax = std::string::npos);
