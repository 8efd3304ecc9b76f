// A small main dictionary described in readable form (entries with headword,
// reading keys, text and link marks; DHLINK tables; media files) and written
// to a directory with the project's own writers, for tests of the commands.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/dat.h"
#include "files/idxwrite.h"
#include "support/testutil.h"

struct fixentry {
    std::string head;              // headword (Shift-JIS: an ordinary literal)
    std::vector<std::string> keys; // reading keys in the main index
    // Entry text with LF line ends, normally ending with one. A link mark is
    // written {DA} (the bytes F7 DA, no link record), {DA:3} (a link record
    // at the mark naming DHLINK record 3) or {DA:3:20003} (with that type);
    // {=88F7} gives raw bytes. A two-byte character is never read as '{'.
    std::string text;
    int32_t kanjipage = -1; // LST kanji page field
};

struct fixdict {
    // pages[0] is DAT page 1; each entry is followed by an empty line.
    std::vector<std::vector<fixentry>> pages;
    // Page data as stored (CR line ends), in place of a described page.
    std::map<uint32_t, std::string> rawpages;
    // Extra keys of the main index with their element numbers (for records
    // that do not exist); merged after the entries' own keys.
    std::map<std::string, numlist> rawkeys;
    // DHLINK tables by number (1 to 4): base names, record 1 first.
    std::map<int, std::vector<std::string>> tables;
    // Multimedia files to create, relative to the dictionary directory,
    // such as "multim/movie/ABCD.mov".
    std::vector<std::string> media;

    std::string datname = "dh01.dat", infname = "dh01.inf";
    std::string idxname = "db100000.idx", lstname = "d100000.lst";
    // Suffix-match index (keys reversed by two-byte characters) and its
    // list; an empty revidxname: neither is written.
    std::string revidxname = "db110000.idx", revlstname = "d100000.lst";
    bool writedat = true, writeinf = true, writeidx = true, writelst = true;
    // The spelling index of the records (their written forms, as
    // --build-spelling files them), in the geometry below.
    bool spelling = false;
    idxgeom geom{20, 4}; // small pages, so that a few keys give several levels
};

struct fixbuilt {
    std::vector<textpos> pos;       // entry i (all pages, in order) is LST record i + 1
    std::vector<std::string> texts; // its text as the DAT reader gives it
    std::vector<std::string> heads;
};

// Writes the dictionary described by d into t (or its subdirectory sub);
// returns what the tests compare with.
fixbuilt writedict(const tempdir &t, const fixdict &d, const std::string &sub = "");
// An entry text with its marks expanded to bytes; the link records of the
// marks (offset in the text, type, target) are appended to links when given.
struct fixmark {
    uint32_t at, type, target;
};
std::string fixexpand(const std::string &text, std::vector<fixmark> *links = nullptr);
// A key reversed by two-byte characters, as the suffix-match index stores it.
std::string fixreverse(const std::string &key);
// "812.40": the written form of a text position.
std::string fixposstr(textpos p);
