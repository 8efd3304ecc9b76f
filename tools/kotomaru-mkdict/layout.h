// The layout step: the dictionary model laid out in the disc's files (text
// pages, information pages, link tables, lists, indexes, stroke and radical
// files) as bytes, by relative path, ready to be written.
#pragma once

#include <map>
#include <string>

#include "files/idxwrite.h"
#include "model.h"

struct layoutopts {
    bool suffix = false;     // also the suffix-match indexes db110000 / db710000
    bool spelling = false;   // also the spelling index (as kotomaru --build-spelling)
    idxgeom geom{20, 64};    // every IDX file
    uint32_t labelsize = 24; // radical headwords in the SLS files
    // Headword-data records (264 bytes per entry) in the information files;
    // left out of large imports, where they would double the dictionary.
    bool headdata = true;
};

struct layoutout {
    std::map<std::string, std::string> files; // "data/dh01.dat" -> bytes
    std::map<std::string, std::string> media; // "multim/movie/x.mov" -> source file
    long mainpages = 0, kanjipages = 0;
};

// false (after a message) when a writer refuses what it was given.
bool layout(const dictionary &d, const layoutopts &o, layoutout &out);
