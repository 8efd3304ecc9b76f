// Full-text index writer: the database of every text entry by position
// (files/ftsformat.h), built under a temporary name and renamed into place
// only when complete, and the whole build under a lock on its directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/wfile.h"
#include "files/dat.h"

struct sqlite3;
struct sqlite3_stmt;

// One entry of the texts to index.
struct ftsentry {
    int menu = 0; // the menu row of its text
    textpos pos{};
    std::string text; // UTF-8
};

// The entries to index, in text order (menu row, then page, then offset),
// each once.
class ftssource {
  public:
    // 1 with the next entry in e, 0 after the last, -1 when a text cannot
    // be read (after its message, if any).
    virtual int next(ftsentry &e) = 0;

  protected:
    ~ftssource() = default;
};

class ftswriter {
  public:
    ftswriter() = default;
    ftswriter(const ftswriter &) = delete;
    ftswriter &operator=(const ftswriter &) = delete;
    ~ftswriter() { discard(); }

    // A new, empty database under a temporary name beside final (as
    // wfile makes one); false when it cannot be made.
    bool create(const std::string &final);
    // The next entry; false when it is not after the one before or lies
    // outside the positions a row number holds (badentry() then says so),
    // or when the write failed (a full disk). Nothing more goes after a
    // failure. An interrupt (text/intr.h) fails the write in progress.
    bool add(int menu, textpos pos, std::string_view text);
    bool badentry() const { return badentry_; }
    // Completes the database (its index merged into one segment, closed)
    // and renames it over final; false, and the temporary removed, when
    // anything failed since create().
    bool commit();
    // Closes the database, if open, and removes the temporary.
    void discard();

  private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr;
    // Holds the temporary name, which the database is written under.
    wfile name_;
    int64_t last_ = -1; // the row number of the last entry
    bool failed_ = false, badentry_ = false;
};

// What a build came to.
enum ftsbuildresult {
    ftsbuilt = 0,
    ftsbusy,       // another build holds the directory's lock
    ftsnotmade,    // the database could not be made or written
    ftsunreadable, // the source could not give an entry
    ftsbadentry,   // the source gave an entry out of text order
    ftsstopped     // an interrupt came: the caller ends the run (intrcheck)
};

// The lock a build takes in the directory of its database.
constexpr const char *ftslockname = "fulltext.lock";

// Builds the database final from every entry of src, under the lock
// ftslockname in final's directory; a write beyond the file-size limit
// fails as a full disk does. Whatever ends it, final is the database that
// was there or the complete new one, and neither a temporary nor the lock
// is left (but after a kill, which leaves the temporary).
ftsbuildresult ftsbuild(const std::string &final, ftssource &src);
