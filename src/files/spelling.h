// The spelling index: the written forms of the whole dictionary's headwords
// (食べる of たべる【食べる】) as the keys of an IDX file whose elements are
// records of that dictionary's list. The rules of which forms a headword
// gives, and the file they make, are shared by the program's build, the
// compiler and the word search, so that all three agree.
#pragma once

#include <cstdint>
#include <functional>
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

// The keys of an index, gathered record by record, and the file they make.
class spellkeys {
  public:
    // A key cut to the key field and padded with NUL, as big-endian words
    // (bytes 0-7, 8-15, 16-19), and below the last four bytes its record.
    struct item {
        uint64_t a, b, c;
    };
    // What takes each key of a record as it is made, with the record's text
    // position (its page above its offset).
    using itemsink = std::function<void(const item &, uint64_t at)>;

    // keysize: the key field that the keys are cut to (g.keysize).
    explicit spellkeys(const idxgeom &g) : g_(g) {}
    // The keys go to sink as they are made and nothing is gathered (for a
    // builder that orders them itself, within a memory budget; build() has
    // nothing to file then). A key is a record's once.
    spellkeys(const idxgeom &g, itemsink sink) : g_(g), sink_(std::move(sink)) {}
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
    // Room for about n records, each with a key.
    void reserve(size_t n) {
        items_.reserve(n);
        at_.reserve(n + 1);
    }
    // The keys gathered (a form under a record once).
    size_t size() const { return items_.size(); }
    // The IDX file into out (idxwriter): the keys cut to the key field in
    // ustrncmp order, each with its records ascending, each once; false
    // when it does not fit the format or a write fails. The gathered keys
    // are sorted in place.
    bool build(idxout &out);

  private:
    // The framed text of a line (see spelling.cpp) with what its walk found.
    void addforms(std::string_view all, bool dotted, bool other, uint32_t n);
    void setat(uint32_t n, textpos at);
    idxgeom g_;
    std::vector<item> items_;
    std::vector<uint64_t> at_; // by record number: the page above the offset
    itemsink sink_;
    uint64_t lastat_ = 0; // with a sink: the position of the record being filed
};

// A key with the position of its record's entry as 32 bytes whose order as
// unsigned bytes is the keys' order (by key, then record), and back: for a
// builder that sorts them as byte strings within a memory budget.
constexpr size_t spellitemsize = 32;
void spellitemto(const spellkeys::item &it, uint64_t at, unsigned char out[spellitemsize]);
spellkeys::item spellitemof(const unsigned char in[spellitemsize], uint64_t &at);

// The keys in order made into the index's keys: each key once with the
// records it files, a record that another item of the key names again, or
// one whose entry (its position) the key files already, left out. Fed the
// items of a sort in order (put, then finish), it hands each key (cut to
// keysize bytes) with its list to fn; false when fn refuses one.
class spellgroups {
  public:
    using keyfn = std::function<bool(std::string_view key, const numlist &nums)>;
    spellgroups(size_t keysize, keyfn fn) : keysize_(keysize), fn_(std::move(fn)) {}
    bool put(const spellkeys::item &it, uint64_t at);
    bool finish();

  private:
    bool flush();
    size_t keysize_;
    keyfn fn_;
    bool any_ = false;
    spellkeys::item key_{};
    numlist nums_;
    std::vector<uint64_t> at_; // of nums_
};
