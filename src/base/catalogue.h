// The catalogue: every file of the dictionary by name (the menu table of
// texts, the index table of search indexes, the kanji dictionary's fixed
// files, the link tables, and the suffix, spelling and full-text indexes the
// program builds), the search of the dictionary directories for a file, and
// the paths of the files an operation reads, located into a record of the
// caller's.
#pragma once

#include <optional>
#include <string>
#include <vector>

class msgsink;

struct menurow {
    const char *id;
    const char *title;
    const char *datname;
    const char *infname;
};

struct idxrow {
    const char *id;
    const char *title;
    const char *idxname;
    const char *lstname;
    const char *revidxname; // null: no suffix-match index
    const char *revlstname;
};

constexpr int menucount = 6;
constexpr int idxcount = 38;
extern const menurow menutab[menucount];
extern const idxrow idxtab[idxcount];

// The subdirectories of a dictionary directory.
extern const char *const datadir;  // text, information and link files
extern const char *const indexdir; // IDX and DN indexes
extern const char *const listdir;  // LST and SLS lists

// The menu rows that can be searched: the main text and the kanji dictionary.
constexpr int menumain = 0, menukanji = 1;
// The index row whose suffix-match index the program builds (-f), and the
// name it builds it under.
constexpr int idxwhole = 0;
extern const char *const revbuildname;

// The spelling index the program builds (--build-spelling): the written
// forms of the whole-dictionary row's headwords as keys, its elements
// records of that row's list. It belongs to that row alone, and no row of
// the index table names its file.
struct spellrow {
    const char *title;   // in headings, in the place of an index row's title
    const char *idxname; // in "index"
};
extern const spellrow spelltab;

// The full-text index the program builds: every text entry of the main
// text and the kanji dictionary by position, an SQLite database
// (files/ftsformat.h) beside the disc's indexes. Named in the series of the
// whole dictionary's indexes, with the extension of a database, since it is
// no IDX file; no row of the tables names it.
struct ftsrow {
    const char *title;  // of its searches, in headings
    const char *dbname; // in "index"
};
extern const ftsrow ftstab;

// The kanji dictionary's own files, which are not in the index table.
struct kanjirow {
    const char *title;   // of its reading index, in headings
    const char *idxname; // readings
    const char *lstname;
    const char *strokeidxname; // total strokes
    const char *strokelstname;
    const char *bushuidxname; // radical strokes
    const char *bushulstname;
    const char *bushusls1name; // radicals, for the search
    const char *bushusls2name; // radicals, for the list (-b)
};
extern const kanjirow kanjitab;

// The multimedia link tables, numbered 1 to linktables; null outside.
constexpr int linktables = 4;
const char *linktabname(int table);

// A located file path; none when the file was found in no directory.
using path_t = std::optional<std::string>;
inline const char *pathptr(const path_t &p) {
    return p ? p->c_str() : nullptr;
}

// The dictionary directories (-d), searched in order.
using dirlist = std::vector<std::string>;

// The path of name in subdir of the first of dirs that has it. A lookup
// that the system fails is reported to msgs (null: printed), and the file
// taken for missing there.
path_t findfile(const dirlist &dirs, const char *subdir, const char *name, msgsink *msgs = nullptr);
// dir + '/' + subdir + '/' + name (without dir and its '/' when dir is null).
std::string makepath(const char *dir, const char *subdir, const char *name);

// The paths of the files the operations read, as the locate functions
// find them; each function sets the paths it names and leaves the others.
struct located {
    path_t idx, revidx, lst, revlst, dat, inf;
    // The spelling index, when the selected row is the whole dictionary's.
    path_t spellidx;
    // The full-text index (of the main text and the kanji dictionary alike).
    path_t fts;
    path_t strokeidx, strokelst, bushuidx, bushulst, bushusls1, bushusls2;
};

// Where the locate functions look, and where a failed lookup is reported.
struct searchdirs {
    const dirlist &dirs;
    msgsink *msgs = nullptr;
};

// The files a word search of menu and index rows reads: idx, revidx, lst,
// revlst, dat, inf, spellidx; and fts, which a full-text search of the menu
// reads with its dat and inf.
void locatewords(const searchdirs &d, int menu, int index, located &at);
// The kanji dictionary's files, for its search and its header report (fts
// too, as for locatewords).
void locatekanji(const searchdirs &d, located &at);
// The whole-dictionary index, its list and the main text, for the index builds.
void locatebuild(const searchdirs &d, located &at);
// The text and information files of a menu row.
void locatetext(const searchdirs &d, int menu, located &at);
// The index the key listing walks (the row's suffix-match index when rev
// is set) or the list the headword listing reads, with the index title for
// the headings; null for a menu without search index.
const path_t *locatekeys(const searchdirs &d, int menu, int index, bool rev, const char *&title,
                         located &at);
const path_t *locateheads(const searchdirs &d, int menu, int index, const char *&title,
                          located &at);
// The radical list of the kanji dictionary, for -b.
void locatebushulist(const searchdirs &d, located &at);
// The path of link table n, or none.
path_t findlinktable(const searchdirs &d, int table);
