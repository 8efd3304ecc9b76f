// Full-text index reader: opening, the terms of a query, and the query.
//
// File layout: an SQLite database (version 3 file format, its fields
// big-endian, read by SQLite itself but for the first):
// OFFSET  SIZE  DESCRIPTION
// 0       16    "SQLite format 3" and a NUL
// 60      4     user_version: ftsversion
// 68      4     application_id: ftsappid
// 100     ...   pages: the schema (sqlite_master), whose one table is
//               ftsschema, and the table's own tables (text and index)
// Row of the table: rowid ftsrowid(menu, position), body the entry's text.
//
// The file may be damaged, or be another program's: one without the
// marks, or whose table is not the one the writer makes, is refused at
// open as a header that cannot be read; one shorter than the pages its
// header counts (28, 4 bytes, with the page size at 16) is said to be
// damaged at open and searched as far as it holds; the connection is read-only,
// defensive (no writes to the schema, cell sizes checked, functions of the
// schema not trusted), and damage found later fails the query with
// ftsdamaged instead of any SQLite message.
#include "files/fts.h"

#include <cstring>
#include <new>
#include <sqlite3.h>

#include "base/byteorder.h"
#include "base/catalogue.h"
#include "base/settings.h"
#include "files/ftsformat.h"
#include "files/reader.h"
#include "text/codes.h"
#include "text/fail.h"
#include "text/output.h"

namespace {

constexpr const char *kind = "全文インデックス";
constexpr char magic[] = "SQLite format 3";
constexpr size_t hdrlen = 100;

// A prepared statement, finalised when it goes.
class stmt {
  public:
    stmt(sqlite3 *db, const std::string &sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s_, nullptr) != SQLITE_OK)
            s_ = nullptr;
    }
    stmt(const stmt &) = delete;
    stmt &operator=(const stmt &) = delete;
    ~stmt() { sqlite3_finalize(s_); }
    sqlite3_stmt *get() const { return s_; }

  private:
    sqlite3_stmt *s_ = nullptr;
};

// The one integer a statement gives, or fallback.
int64_t single(sqlite3 *db, const char *sql, int64_t fallback) {
    stmt s(db, sql);
    if (!s.get() || sqlite3_step(s.get()) != SQLITE_ROW) return fallback;
    return sqlite3_column_int64(s.get(), 0);
}

// Whether the open database is this program's.
bool ours(sqlite3 *db) {
    if (single(db, "PRAGMA application_id", 0) != ftsappid) return false;
    if (single(db, "PRAGMA user_version", 0) != ftsversion) return false;
    stmt s(db, "SELECT sql FROM sqlite_master WHERE name = 'entries' AND type = 'table'");
    if (!s.get() || sqlite3_step(s.get()) != SQLITE_ROW) return false;
    const auto *sql = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0));
    return sql && std::strcmp(sql, ftsschema) == 0;
}

// The length of a blank at i, or 0.
size_t blankat(std::string_view q, size_t i) {
    const char c = q[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return 1;
    return q.substr(i, 3) == "\xE3\x80\x80" ? 3 : 0; // U+3000
}

// The length of a wildcard at i, or 0.
size_t wildat(std::string_view q, size_t i) {
    if (q[i] == '*' || q[i] == '?') return 1;
    const std::string_view w = q.substr(i, 3);
    return w == "\xEF\xBC\x8A" || w == "\xEF\xBC\x9F" ? 3 : 0; // ＊ ？
}

size_t charcount(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A term as a string of the index's query syntax: in double quotes, its
// own doubled.
std::string quoted(const std::string &t) {
    std::string out = "\"";
    for (char c : t) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

} // namespace

ftsstatus ftsterms(std::string_view q, std::vector<std::string> &terms) {
    terms.clear();
    bool wild = false;
    auto word = [&](std::string_view w) {
        size_t n;
        while (!w.empty() && (n = wildat(w, 0)) > 0)
            w.remove_prefix(n);
        for (bool cut = true; cut && !w.empty();) {
            cut = false;
            for (size_t k : {size_t(1), size_t(3)})
                if (w.size() >= k && wildat(w, w.size() - k) == k) {
                    w.remove_suffix(k);
                    cut = true;
                    break;
                }
        }
        if (w.empty())
            wild = true;
        else
            terms.emplace_back(w);
    };
    size_t i = 0, start = 0;
    while (i < q.size()) {
        size_t len = 0;
        if (q[i] == '"') {
            if (i > start) word(q.substr(start, i - start));
            const size_t close = q.find('"', i + 1);
            if (close == std::string_view::npos) return ftssyntax;
            if (close > i + 1) terms.emplace_back(q.substr(i + 1, close - i - 1));
            i = start = close + 1;
        } else if ((len = blankat(q, i)) > 0) {
            if (i > start) word(q.substr(start, i - start));
            i = start = i + len;
        } else {
            i++;
        }
    }
    if (i > start) word(q.substr(start, i - start));
    if (!terms.empty()) return ftsok;
    return wild ? ftsonlywild : ftsempty;
}

int ftsreader::open(const char *path) {
    if (isopen()) return -1;
    dictfile f;
    unsigned char hdr[hdrlen];
    if (readeropen(f, path, kind, hdr, sizeof hdr, msgs_) != 0) return -1;
    if (std::memcmp(hdr, magic, sizeof magic) != 0) {
        f.file.close();
        readerbadheader(kind, msgs_);
        return -1;
    }
    // A file shorter than the pages its header counts (where the count is
    // valid: written with the change counter it goes with) is damaged:
    // said, and what it holds is still searched.
    const uint32_t pagesize = get16be(hdr + 16), pages = get32be(hdr + 28);
    const bool damaged = get32be(hdr + 24) == get32be(hdr + 92) && pages > 0 &&
                         !readerholds(f, uint64_t(pages) * (pagesize == 1 ? 65536 : pagesize));
    f.file.close();
    const int rc = sqlite3_open_v2(ftsfilename(path).c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_NOMEM) {
        close();
        readernomemory(msgs_);
        return -1;
    }
    if (rc != SQLITE_OK) {
        close();
        (msgs_ ? *msgs_ : printsink())
            .failf("%s: %sファイル %s がオープンできません\n", progname, kind,
                   dispname(path).c_str());
        return -1;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_exec(db_, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
    if (!ours(db_)) {
        close();
        if (!damaged) readerbadheader(kind, msgs_); // said once
        return -1;
    }
    path_ = path;
    return 0;
}

int ftsreader::head() {
    if (!db_) return -1;
    putmsg("《全文インデックスヘッダー情報》\n");
    putmsgf("   %sファイル名: %s\n", kind, dispname(path_.c_str()).c_str());
    for (int m : {menumain, menukanji}) {
        stmt s(db_, "SELECT count(*) FROM entries WHERE rowid BETWEEN ?1 AND ?2");
        long long n = -1;
        if (s.get() && sqlite3_bind_int64(s.get(), 1, ftsrowid(m, {0, 0})) == SQLITE_OK &&
            sqlite3_bind_int64(s.get(), 2, ftsrowid(m + 1, {0, 0}) - 1) == SQLITE_OK &&
            sqlite3_step(s.get()) == SQLITE_ROW)
            n = sqlite3_column_int64(s.get(), 0);
        if (n < 0)
            putmsgf("   %sの項目数: (読めません)\n", menutab[m].title);
        else
            putmsgf("   %sの項目数: %lld\n", menutab[m].title, n);
    }
    putmsg("\n");
    return 0;
}

int ftsreader::close() {
    if (!db_) return -1;
    path_.clear();
    const int rc = sqlite3_close(db_);
    db_ = nullptr;
    return rc == SQLITE_OK ? 0 : -1;
}

ftsstatus ftsreader::query(std::string_view q, std::vector<ftshit> &out, int menu, bool *scanned) {
    out.clear();
    if (scanned) *scanned = false;
    if (!db_) return ftsnotopen;
    std::vector<std::string> terms;
    const ftsstatus t = ftsterms(q, terms);
    if (t != ftsok) return t;
    try {
        // The statement holds parameters only: the long terms as one
        // expression of the index (each quoted), then each short one.
        std::string expr, sql = "SELECT rowid FROM entries WHERE ";
        std::vector<const std::string *> shorts;
        for (const std::string &term : terms) {
            if (charcount(term) < ftsminchars) {
                shorts.push_back(&term);
                continue;
            }
            expr += expr.empty() ? "" : " AND ";
            expr += quoted(term);
        }
        int n = 0;
        if (!expr.empty()) sql += "entries MATCH ?" + std::to_string(++n);
        for (size_t k = 0; k < shorts.size(); k++) {
            sql += n ? " AND " : "";
            sql += "instr(body, ?" + std::to_string(++n) + ") > 0";
        }
        if (menu >= 0) {
            sql +=
                " AND rowid BETWEEN ?" + std::to_string(n + 1) + " AND ?" + std::to_string(n + 2);
        }
        sql += expr.empty() ? " ORDER BY rowid" : " ORDER BY rank, rowid";
        stmt s(db_, sql);
        if (!s.get()) return ftsdamaged;
        int p = 0;
        bool bound = true;
        if (!expr.empty())
            bound &= sqlite3_bind_text(s.get(), ++p, expr.data(), int(expr.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
        for (const std::string *term : shorts)
            bound &= sqlite3_bind_text(s.get(), ++p, term->data(), int(term->size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
        if (menu >= 0) {
            bound &= sqlite3_bind_int64(s.get(), ++p, ftsrowid(menu, {0, 0})) == SQLITE_OK;
            bound &= sqlite3_bind_int64(s.get(), ++p, ftsrowid(menu + 1, {0, 0}) - 1) == SQLITE_OK;
        }
        if (!bound) return ftsdamaged;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const int64_t row = sqlite3_column_int64(s.get(), 0);
            out.push_back({ftsmenuof(row), ftsposof(row)});
        }
        if (rc != SQLITE_DONE) {
            out.clear();
            return rc == SQLITE_NOMEM ? ftsnomem : ftsdamaged;
        }
        if (scanned) *scanned = expr.empty();
        return ftsok;
    } catch (const std::bad_alloc &) {
        out.clear();
        return ftsnomem;
    }
}
