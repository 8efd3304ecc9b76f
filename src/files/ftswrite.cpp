// Full-text index writer. The database is a file of wfile's temporary
// name, held open by name_ while SQLite writes it through a connection of
// its own, without a journal (a failed build is thrown away whole, never
// rolled back), and renamed over its final name once closed. Layout:
// files/fts.cpp.
#include "files/ftswrite.h"

#include <sqlite3.h>

#include "files/ftsformat.h"
#include "text/intr.h"

namespace {

// SQLite asks between steps of its work: an interrupt fails the step.
extern "C" int stopasked(void *) {
    return intrpending != 0;
}

bool exec(sqlite3 *db, const std::string &sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The directory part of a path, with its '/' ("" for a bare name).
std::string dirpart(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

} // namespace

bool ftswriter::create(const std::string &final) {
    discard();
    if (!name_.create(final, 1)) return false;
    if (sqlite3_open_v2(ftsfilename(name_.path()).c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        discard();
        return false;
    }
    sqlite3_progress_handler(db_, 1000, stopasked, nullptr);
    const std::string setup = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                              "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -32768; "
                              "PRAGMA application_id = " +
                              std::to_string(ftsappid) +
                              "; PRAGMA user_version = " + std::to_string(ftsversion) + "; " +
                              ftsschema + "; BEGIN";
    static constexpr char insert[] = "INSERT INTO entries(rowid, body) VALUES(?1, ?2)";
    if (!exec(db_, setup) ||
        sqlite3_prepare_v2(db_, insert, sizeof insert, &insert_, nullptr) != SQLITE_OK) {
        discard();
        return false;
    }
    return true;
}

bool ftswriter::add(int menu, textpos pos, std::string_view text) {
    if (!db_ || failed_) return false;
    const int64_t row = ftsrowid(menu, pos);
    if (!ftsposok(menu, pos) || row <= last_) {
        badentry_ = failed_ = true;
        return false;
    }
    last_ = row;
    sqlite3_reset(insert_);
    if (sqlite3_bind_int64(insert_, 1, row) != SQLITE_OK ||
        sqlite3_bind_text(insert_, 2, text.data(), int(text.size()), SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_step(insert_) != SQLITE_DONE) {
        failed_ = true;
        return false;
    }
    // The text is the caller's: the statement lets go of it.
    sqlite3_clear_bindings(insert_);
    return true;
}

bool ftswriter::commit() {
    if (!db_ || failed_) {
        discard();
        return false;
    }
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    // One segment: the smallest index and the quickest query.
    bool ok = exec(db_, "COMMIT; INSERT INTO entries(entries) VALUES('optimize')");
    ok = sqlite3_close(db_) == SQLITE_OK && ok;
    db_ = nullptr;
    if (!ok) {
        discard();
        return false;
    }
    return name_.commit();
}

void ftswriter::discard() {
    if (insert_) sqlite3_finalize(insert_);
    insert_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    name_.discard();
    last_ = -1;
    failed_ = badentry_ = false;
}

ftsbuildresult ftsbuild(const std::string &final, ftssource &src) {
    // A second build here would write the same file: it stops before
    // touching anything. Where no lock can be made no file can be either.
    dirlock lock;
    if (lock.take(dirpart(final) + ftslockname) == dirlock::busy) return ftsbusy;
    ignorefsize();
    ftswriter w;
    if (!w.create(final)) return intrpending ? ftsstopped : ftsnotmade;
    ftsentry e;
    for (;;) {
        if (intrpending) return ftsstopped;
        const int got = src.next(e);
        if (got < 0) return ftsunreadable;
        if (got == 0) break;
        if (!w.add(e.menu, e.pos, e.text)) {
            if (intrpending) return ftsstopped;
            return w.badentry() ? ftsbadentry : ftsnotmade;
        }
    }
    // A source may end early on an interrupt, leaving it to the build to
    // see: what it gave is not all of the texts.
    if (intrpending) return ftsstopped;
    if (!w.commit()) return intrpending ? ftsstopped : ftsnotmade;
    return ftsbuilt;
}
