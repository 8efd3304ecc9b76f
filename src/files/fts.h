// Full-text index reader: the database of every text entry by position
// (files/ftsformat.h), opened as the readers open their files, and the
// query that finds the entries holding every term of a search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "files/dat.h"

struct sqlite3;

// What a query gave.
enum ftsstatus {
    ftsok = 0,
    ftsempty,    // no term at all
    ftsonlywild, // nothing but wildcards (* ? ＊ ？), which a substring needs none of
    ftssyntax,   // a phrase whose closing " is missing
    ftsdamaged,  // the database failed the query (the file is damaged)
    ftsnomem,    // no memory for the query or its results
    ftsnotopen   // no database is open
};

// The terms of a query (UTF-8): the words between blanks (spaces, tabs,
// line ends, the ideographic space U+3000) and each phrase in double
// quotes, its blanks kept; a word loses the * and ? (and ＊ ？) at its ends,
// since a term is found anywhere in a text already, and a word that is
// nothing else is dropped. Empty phrases are dropped too.
ftsstatus ftsterms(std::string_view query, std::vector<std::string> &terms);

// Terms of fewer characters than this cannot be looked up in the trigram
// index: the entries that hold them are found by scanning the texts.
constexpr size_t ftsminchars = 3;

// An entry found.
struct ftshit {
    int menu; // the menu row of its text
    textpos pos;
};

class ftsreader {
  public:
    // Its messages go to msgs (null: printed).
    explicit ftsreader(msgsink *msgs = nullptr) : msgs_(msgs) {}
    ftsreader(const ftsreader &) = delete;
    ftsreader &operator=(const ftsreader &) = delete;
    ~ftsreader() { close(); }

    // As the readers open theirs (files/reader.h), with their messages for
    // the kind "全文インデックス": a null path, a file that cannot be opened,
    // and a header that is short or refused, as is a file that is no
    // database of this program's (another's, a foreign format, an unknown
    // version, a table that is not the one it writes). 0, or -1 after the
    // message; -1 without one while a database is open already.
    int open(const char *path);
    // -1 when none is open.
    int close();
    bool isopen() const { return db_ != nullptr; }
    // The header report (-zh): the file and its entries of each text; -1
    // when none is open.
    int head();

    // The entries whose text holds every term of query (UTF-8, ftsterms),
    // byte for byte, in out: best first by the index's rank (bm25), then in
    // text order; with menu of 0 or more only that menu row's. Terms of
    // ftsminchars characters or more are looked up in the index and the
    // shorter ones checked in the texts it gives; when every term is
    // shorter, every text is scanned (scanned then set; the order is then
    // text order alone), which costs a pass over the whole text. Terms are
    // bound as parameters: no text of the query becomes SQL.
    ftsstatus query(std::string_view query, std::vector<ftshit> &out, int menu = -1,
                    bool *scanned = nullptr);

  private:
    sqlite3 *db_ = nullptr;
    msgsink *msgs_;
    std::string path_; // of the open database
};

// The reader as the table of file kinds (files/readers.h) takes one.
inline int ftsopen(ftsreader &r, const char *path) {
    return r.open(path);
}
inline int ftsclose(ftsreader &r) {
    return r.close();
}
inline int ftshead(ftsreader &r) {
    return r.head();
}
inline bool ftsisopen(const ftsreader &r) {
    return r.isopen();
}
