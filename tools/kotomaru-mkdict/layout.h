// The layout step: the dictionary model laid out in the disc's files (text
// pages, information pages, link tables, lists, indexes, stroke and radical
// files) and written to the output directory. The main text is laid out an
// entry at a time as the sources are read, within a memory budget: its pages
// and lists are written as they fill, its index keys and spelling forms
// sorted within the budget and, above it, through sorted runs in scratch
// files. The kanji dictionary and the front matter, held whole as the
// sources give them, follow once every source is read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "files/idxwrite.h"
#include "model.h"
#include "outdir.h"

// Every byte the layout's sorts and an importer's together hold at once,
// unless set otherwise.
constexpr size_t layoutbudget = size_t(32) << 20;

struct layoutopts {
    bool suffix = false;     // also the suffix-match indexes db110000 / db710000
    bool spelling = false;   // also the spelling index (as kotomaru --build-spelling)
    idxgeom geom{20, 64};    // every IDX file
    uint32_t labelsize = 24; // radical headwords in the SLS files
    // Headword-data records (264 bytes per entry) in the information files;
    // left out of large imports, where they would double the dictionary.
    bool headdata = true;
    size_t budget = layoutbudget;
};

// The share of the budget that an importer's sort may hold (dictionary's
// sortbudget), as much as the layout's sort of the keys: with the spelling
// forms', they hold the budget at most.
size_t importbudget(const layoutopts &o);

class layout final : public mainsink {
  public:
    layout(const layoutopts &o, outdir &dir);
    ~layout();
    layout(const layout &) = delete;
    layout &operator=(const layout &) = delete;

    // The next main-text entry. Once a write has failed (said on standard
    // error), the entries that follow are passed over.
    void add(mainentry &&e) override;
    bool ok() const;
    // Everything else: the rest of the main text and its lists, the kanji
    // dictionary and front matter of d, the link tables, every index, the
    // media files. False after the message of what failed (or, quietly,
    // on an interrupt).
    bool finish(const dictionary &d);

    long mainpages() const;
    long kanjipages() const;
    // The files written, media files included.
    size_t files() const;

  private:
    struct impl;
    std::unique_ptr<impl> m_;
};
