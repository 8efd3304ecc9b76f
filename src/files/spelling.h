// The spelling index: the written forms of the whole dictionary's headwords
// (食べる of たべる【食べる】) as the keys of an IDX file whose elements are
// records of that dictionary's list. The rules of which forms a headword
// gives, and the file they make, are shared by the program's build, the
// compiler and the word search, so that all three agree.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "files/dat.h"
#include "files/idxformat.h"
#include "files/idxwrite.h"

// Whether a list record's headword (up to its NUL) may have been cut to
// its field: one without a closed 【】 that comes within two characters of
// the field's end. Its forms are then taken from the first line of the
// entry's text.
bool spellcut(std::string_view head);

// The written forms of a headword line (a list headword, or the first line of
// an entry's text; it ends at a line end or a NUL): the text in its 【】 (or
// the external characters F4AE and F4AF) as written, and each part of it
// between ・ (or F4B3) on its own; a line without an opening bracket is one
// form, whole. Empty parts are left out. The views point into line.
void spellforms(std::string_view line, std::vector<std::string_view> &out);

// Whether the index files a form: one that holds anything but kana and the
// long mark (a form of kana alone is a reading, which the reading index
// answers).
bool spellfiled(std::string_view form);

// Whether a form of the headword line is term, or with prefix set begins
// with it.
bool spellmatch(std::string_view line, std::string_view term, bool prefix);

// A key gathered: its field cut to the key field and padded with NUL, as
// big-endian words (bytes 0-7, 8-15, 16-19), below its last four bytes the
// record that files it, and where the record's entry begins (the page
// above the offset). Items are ordered by key, then record.
struct spellitem {
    uint64_t a, b, c, at;
};
// An item as 32 bytes whose order as unsigned bytes is the items' order,
// and back: for a store that sorts byte strings.
constexpr size_t spellitemsize = 32;
void spellitemto(const spellitem &it, unsigned char out[spellitemsize]);
spellitem spellitemof(const unsigned char in[spellitemsize]);

// Receives the items of a store in order; false stops the walk with a
// failure.
class spellvisit {
  public:
    virtual bool item(const spellitem &it) = 0;

  protected:
    ~spellvisit() = default;
};

// Where the keys gathered are kept until the file is made: in memory (the
// keys' own), or a store of the caller's that holds more than the memory
// it is given (the program's build sorts within a budget).
class spellstore {
  public:
    // False when the item cannot be kept (the failure is kept: every call
    // after it fails too).
    virtual bool put(const spellitem &it) = 0;
    // Orders what was put; false on a failure.
    virtual bool sort() = 0;
    // Hands every item to v in order, from the first, as often as asked.
    virtual bool each(spellvisit &v) = 0;
    // The items put.
    virtual size_t size() const = 0;

  protected:
    ~spellstore() = default;
};

// The keys of an index, gathered record by record, and the file they make.
class spellkeys {
  public:
    // keysize: the key field that the keys are cut to (g.keysize). The
    // keys are kept in store, or (null) in memory.
    explicit spellkeys(const idxgeom &g, spellstore *store = nullptr);
    ~spellkeys();
    spellkeys(const spellkeys &) = delete;
    spellkeys &operator=(const spellkeys &) = delete;
    // The filed forms of record n's headword (the field as stored will do:
    // the headword ends at its NUL); false, and nothing added, when the
    // headword may have been cut (spellcut): its text's first line is then
    // to be added instead. at: where the record's entry begins. Records
    // with one position name one entry (its readings, each a record of its
    // own), which a key files once, under the first of them.
    bool addhead(std::string_view head, uint32_t n, textpos at);
    // The filed forms of a headword line, under record n of the list (all
    // but one that begins with the byte 0xFF of an empty slot).
    void add(std::string_view line, uint32_t n, textpos at);
    // Room for about n records, each with a key (in memory).
    void reserve(size_t n);
    // The keys gathered (a form under a record once).
    size_t size() const { return store_->size(); }
    // Whether every key gathered was kept (a store can fail to).
    bool ok() const { return ok_; }
    // The IDX file into out (idxwriter): the keys cut to the key field in
    // ustrncmp order, each with its records ascending, each once; false
    // when a key could not be kept, it does not fit the format or a write
    // fails. The gathered keys are sorted in their store.
    bool build(idxout &out);

  private:
    class memstore;
    // The framed text of a line (see spelling.cpp) with what its walk found.
    void addforms(std::string_view all, bool dotted, bool other, uint32_t n, textpos at);
    idxgeom g_;
    std::unique_ptr<memstore> mem_;
    spellstore *store_;
    bool ok_ = true;
    std::vector<spellitem> record_; // the keys of the record being added
};
