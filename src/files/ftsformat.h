// The full-text index: an SQLite database (FTS5 with the trigram tokenizer)
// of every text entry, in UTF-8, under its text position. What its writer
// and its reader must agree on: the marks that make a database this
// program's, the one table, and the row number of a position.
#pragma once

#include <cstdint>
#include <string>

#include "files/dat.h"

// PRAGMA application_id and user_version of the database.
constexpr int32_t ftsappid = 0x4B4D5458; // "KMTX"
constexpr int32_t ftsversion = 1;
// The table, as sqlite_master holds its statement. The trigram tokenizer
// indexes every run of three characters, so that a substring of three or
// more is found wherever it stands, in Japanese and English text alike;
// case-sensitive, so that the index answers exactly what a scan of the text
// for the same bytes finds.
constexpr const char *ftsschema =
    "CREATE VIRTUAL TABLE entries USING fts5(body, tokenize='trigram case_sensitive 1')";

// The menu row, DAT page and offset of an entry as its row number, so that
// row order is text order: menu * 2^48 + page * 2^16 + offset. A DAT page
// holds at most datmaxpage bytes, below 2^16.
constexpr int ftsmenus = 128;
constexpr bool ftsposok(int menu, textpos p) {
    return menu >= 0 && menu < ftsmenus && p.offset < 0x10000;
}
constexpr int64_t ftsrowid(int menu, textpos p) {
    return int64_t(menu) << 48 | int64_t(p.page) << 16 | int64_t(p.offset);
}
constexpr int ftsmenuof(int64_t rowid) {
    return int(uint64_t(rowid) >> 48 & 0x7F);
}
constexpr textpos ftsposof(int64_t rowid) {
    return {uint32_t(uint64_t(rowid) >> 16), uint32_t(uint64_t(rowid) & 0xFFFF)};
}

// The name a database file is opened by: its path, but for a path that
// begins with "file:", which SQLite reads as a URI where it is built to (as
// Debian's is), given as "./file:..." so that it names the file.
inline std::string ftsfilename(const std::string &path) {
    return path.starts_with("file:") ? "./" + path : path;
}
