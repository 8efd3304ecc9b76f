// Forms looked up whole, for the deinflection of a term and the scan of a
// text: the records filed under a form in the reading index of the
// request's row or, for a written form, in the spelling index, and the
// part-of-speech marks of their entries, each looked up and read once for
// the finder's life (one term).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/results.h"
#include "commands/session.h"
#include "files/idx.h"
#include "files/lst.h"
#include "text/deinflect.h"

// A record of the list, by its number.
struct formrec {
    uint32_t n = 0;
    lstrec rec{};
};

class formfinder {
  public:
    // Reads the session's located paths (locatewords); the list and the
    // text are opened through files, the indexes by the finder itself, so
    // that both stay open while it lives.
    formfinder(session &s, const request &rq, termfiles &files);
    ~formfinder();
    formfinder(const formfinder &) = delete;
    formfinder &operator=(const formfinder &) = delete;

    // The list and the text: 0, or -1 (their reader has said why).
    int open();
    // Whether form (internal text) is looked up in the spelling index: it
    // names a character other than kana and the long mark, and the row has
    // one.
    bool written(std::string_view form) const;
    // The form as its index files it: a reading of the whole dictionary in
    // hiragana; a written form as it is.
    std::string keyof(std::string_view form) const;
    // The key field of the index that form is looked up in (0 when it
    // cannot be opened).
    size_t keysize(std::string_view form);
    // The key that form is looked up by: keyof cut to the key field.
    std::string key(std::string_view form);
    // The records filed under the whole form (a form that fills the key
    // field is checked against each record's headword, a record that
    // cannot be checked kept), in index order; null when none is, or the
    // index cannot be opened.
    const std::vector<formrec> *find(std::string_view form);
    // Whether a key of the spelling index (spelling set; false without
    // one) or of the reading index begins with form as that index files it
    // (cut to its key field), and whether form is one (exact); one descent.
    bool probe(std::string_view form, bool spelling, bool &exact);
    bool hasspelling() const { return s_.paths.spellidx.has_value(); }
    // The part-of-speech marks of a record's entry (none when its text
    // cannot be read).
    const posmarks &marks(const formrec &r);
    // Whether a record's entry marks its word as common (commonmark).
    bool common(const formrec &r);
    // recs with the common words first when the request asks for them
    // (--common-first), each group in its order, as the word search orders
    // the entries of a key.
    void order(std::vector<const formrec *> &recs);

  private:
    idxreader *index(bool written);

    session &s_;
    const request &rq_;
    termfiles &files_;
    idxreader reading_, spelling_;
    int readingopen_ = 0, spellingopen_ = 0; // 0 not yet, 1 open, -1 cannot be
    std::unordered_map<std::string, std::vector<formrec>> found_;
    // What is read from an entry's text, by record number.
    struct readof {
        posmarks marks;
        bool common = false;
    };
    const readof &textof(const formrec &r);
    std::unordered_map<uint32_t, readof> read_;
    std::string text_;
};

// Shows one record as the word search shows an element: its entry with its
// multimedia files, or (-l) its headword and position; false when its text
// cannot be read (said to out). The text is read into the session's entry.
bool formshow(const formrec &r, termfiles &files, const request &rq, resultwriter &out);
