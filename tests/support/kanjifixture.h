// A small kanji dictionary described in readable form (each kanji with its
// readings, total stroke count and radical; the radicals' stroke counts and
// labels) and written to a directory with the project's own writers: the
// reading index and its list, the stroke index and its list, the radical
// indexes and lists, and the text and information files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/idx.h"
#include "support/testutil.h"

struct fixkanji {
    std::string kanji;                 // headword in every list (Shift-JIS)
    std::vector<std::string> readings; // keys of the reading index
    int strokes = 0;                   // total stroke count
    int radical = 0;                   // radical number, as bushutab numbers them
    // Entry text with LF line ends, marks written as in dictfixture.h
    // ({DD:1}: a stroke-order mark naming DHLINK record 1). Empty: the kanji,
    // its readings joined by ・ and its stroke count, one line each.
    std::string text = {};
    int32_t kanjipage = 0; // LST kanji page field; 0: its own DAT page
};

struct fixkanjidict {
    std::vector<fixkanji> kanji; // kanji i has DAT page i + 1, record i + 1 of d300000.lst
    // Stroke count of every radical that a kanji names, and of any other
    // radical that the radical-stroke index should list.
    std::map<int, int> radstrokes;
    // Extra keys of the reading index with their record numbers (for records
    // that do not exist); merged after the kanji's own readings.
    std::map<std::string, numlist> rawkeys;
    // Items of dn320000.idx given as they are, in place of the ones derived
    // from radstrokes (radical stroke count -> radical numbers).
    std::map<int, numlist> rawradicalstrokes;
    uint32_t strokeitems = 30;        // items of dn310000.idx: total stroke counts 1 to this
    uint32_t radicalstrokeitems = 17; // items of dn320000.idx: radical stroke counts 1 to this
    uint32_t radicalitems = 285;      // items of dl320.sls: radical numbers 1 to this
    // Labels of dl330.sls, item 1 first; none: for each number 1 to 285 the
    // first bushutab name with that number, or "－" when the table has none.
    std::optional<std::vector<std::string>> radicallabels;
    uint32_t labelsize = 16, auxsize = 0;
    std::string aux; // auxiliary data of every dl330.sls item
    // DHLINK tables by number (1 to 4): base names, record 1 first; media
    // files to create, relative to the dictionary directory.
    std::map<int, std::vector<std::string>> tables;
    std::vector<std::string> media;
};

// The dictionary's files by their path below the dictionary directory
// ("index/db300000.idx", ...), for tests that damage or drop one.
using fixfiles = std::map<std::string, std::string>;

fixfiles kanjifiles(const fixkanjidict &d);
void writefiles(const tempdir &t, const fixfiles &files);
// Both at once.
void writekanji(const tempdir &t, const fixkanjidict &d);

// The text of kanji i as the DAT reader gives it (marks expanded).
std::string kanjitext(const fixkanjidict &d, size_t i);
// Index of the kanji k in d.kanji; throws when there is none.
size_t kanjiindex(const fixkanjidict &d, const std::string &k);
// Stores v little-endian at offset at of bytes (which must be long enough).
void patch32(std::string &bytes, size_t at, uint32_t v);
