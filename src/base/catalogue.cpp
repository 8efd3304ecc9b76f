// The catalogue of the files on the disc, the search of the dictionary
// directories (-d) for one of them, and the locating of an operation's files.
#include "base/catalogue.h"

#include <new>
#include <string_view>

#include "base/fileio.h"
#include "base/sysio.h"

// Constant tables give the file names, and the locate functions turn the rows chosen in settings
// into paths by asking findfile to look through the dictionary directories. Most results land in
// one shared set of slots, which the rest of the program reads through const references. The
// settings must therefore be final before a locate call, and a slot keeps its old path until a
// call that covers it runs again. A file that is not found leaves its slot empty.
const menurow menutab[menucount] = {
    {"1", "言丸本文", "dh01.dat", "dh01.inf"},     {"2", "漢字「言丸」", "dh02.dat", "dh02.inf"},
    {"3", "言丸の使い方", "dh03.dat", "dh03.inf"}, {"4", "凡例", "dh04.dat", "dh04.inf"},
    {"5", "序", "dh05.dat", "dh05.inf"},           {"6", "奥付", "dh06.dat", "dh06.inf"},
};

// settings.idxno is a position in this table, not the id: id "4.0" stands at position 16. Rows may
// share a list, as 5.0 and 5.1 do, and row 1 uses one list for both directions while row 7 has
// two. A null name ends as an empty slot.
const idxrow idxtab[idxcount] = {
    {"1", "まるごと", "db100000.idx", "d100000.lst", "db110000.idx", "d100000.lst"},
    {"2.0", "小百科/文学", "db200000.idx", "d200000.lst", nullptr, nullptr},
    {"2.1", "小百科/日本史", "db200100.idx", "d200100.lst", nullptr, nullptr},
    {"2.2", "小百科/世界史", "db200200.idx", "d200200.lst", nullptr, nullptr},
    {"2.3", "小百科/哲学", "db200300.idx", "d200300.lst", nullptr, nullptr},
    {"2.4", "小百科/宗教", "db200400.idx", "d200400.lst", nullptr, nullptr},
    {"2.5", "小百科/社会", "db200500.idx", "d200500.lst", nullptr, nullptr},
    {"2.6", "小百科/音楽", "db200600.idx", "d200600.lst", nullptr, nullptr},
    {"2.7", "小百科/美術", "db200700.idx", "d200700.lst", nullptr, nullptr},
    {"2.8", "小百科/演劇・映画", "db200800.idx", "d200800.lst", nullptr, nullptr},
    {"2.9", "小百科/物理・科学", "db200900.idx", "d200900.lst", nullptr, nullptr},
    {"2.10", "小百科/生物", "db201000.idx", "d201000.lst", nullptr, nullptr},
    {"2.11", "小百科/地学", "db201100.idx", "d201100.lst", nullptr, nullptr},
    {"2.12", "小百科/医学", "db201200.idx", "d201200.lst", nullptr, nullptr},
    {"2.13", "小百科/地理", "db201300.idx", "d201300.lst", nullptr, nullptr},
    {"2.14", "小百科/生活", "db201400.idx", "d201400.lst", nullptr, nullptr},
    {"4.0", "歳時記/新年", "db400000.idx", "d400000.lst", nullptr, nullptr},
    {"4.1", "歳時記/春", "db400100.idx", "d400100.lst", nullptr, nullptr},
    {"4.2", "歳時記/夏", "db400200.idx", "d400200.lst", nullptr, nullptr},
    {"4.3", "歳時記/秋", "db400300.idx", "d400300.lst", nullptr, nullptr},
    {"4.4", "歳時記/冬", "db400400.idx", "d400400.lst", nullptr, nullptr},
    {"4.5", "歳時記/全季節", "db400500.idx", "d400500.lst", nullptr, nullptr},
    {"5.0", "ことわざ/一覧", "db500000.idx", "d500000.lst", nullptr, nullptr},
    {"5.1", "ことわざ/キーワード", "db510000.idx", "d500000.lst", nullptr, nullptr},
    {"6.0", "四字熟語/読み", "db600000.idx", "d600000.lst", nullptr, nullptr},
    {"6.1", "四字熟語/順不同", "db600100.idx", "d600000.lst", nullptr, nullptr},
    {"6.2", "四字熟語/一字目", "db600200.idx", "d600000.lst", nullptr, nullptr},
    {"6.3", "四字熟語/二字目", "db600300.idx", "d600000.lst", nullptr, nullptr},
    {"6.4", "四字熟語/三字目", "db600400.idx", "d600000.lst", nullptr, nullptr},
    {"6.5", "四字熟語/四字目", "db600500.idx", "d600000.lst", nullptr, nullptr},
    {"7", "カタカナ", "db700000.idx", "d700000.lst", "db710000.idx", "d710000.lst"},
    {"8", "ABC", "db800000.idx", "d800000.lst", nullptr, nullptr},
    {"9.0", "マルチメディア/静止画", "db900000.idx", "d900000.lst", nullptr, nullptr},
    {"9.1", "マルチメディア/動画", "db900100.idx", "d900100.lst", nullptr, nullptr},
    {"9.2", "マルチメディア/音声", "db900200.idx", "d900200.lst", nullptr, nullptr},
    {"9.3", "マルチメディア/書き順", "db900300.idx", "d900300.lst", nullptr, nullptr},
    {"9.4", "マルチメディア/色", "db900400.idx", "d900400.lst", nullptr, nullptr},
    {"9.5", "マルチメディア/一覧", "db900500.idx", "d900500.lst", nullptr, nullptr},
};

const char *const datadir = "data";
const char *const indexdir = "index";
const char *const listdir = "list";

// The same name as revidxname in row idxwhole; the two must stay equal, or locatewords would not
// find the index under the name it was built with.
const char *const revbuildname = "db110000.idx";

const spellrow spelltab = {"表記", "db120000.idx"};
const ftsrow ftstab = {"本文", "db130000.db"};

const kanjirow kanjitab = {"音訓",         "db300000.idx", "d300000.lst",
                           "dn310000.idx", "d310000.lst",  "dn320000.idx",
                           "d320000.lst",  "dl320.sls",    "dl330.sls"};

const char *linktabname(int table) {
    static const char *const names[linktables] = {"dhlink01.tbl", "dhlink02.tbl", "dhlink03.tbl",
                                                  "dhlink04.tbl"};
    // Tables count from 1, so 1 gives names[0] and 4 gives names[3]; 0 and 5 give null, which
    // findfile answers with no path.
    return table >= 1 && table <= linktables ? names[table - 1] : nullptr;
}

std::string makepath(const char *dir, const char *subdir, const char *name) {
    std::string_view d = dir ? dir : "", s = subdir ? subdir : "", n = name ? name : "";
    std::string p;
    // The exact final length, so the appends below do not reallocate: "/d", "data" and "dh01.dat"
    // need 2 + 1 + 4 + 1 + 8 = 16 bytes.
    p.reserve((dir ? d.size() + 1 : 0) + s.size() + 1 + n.size());
    if (dir) {
        p += d;
        p += '/';
    }
    p += s;
    p += '/';
    p += n;
    return p;
}

path_t findfile(const dirlist &dirs, const char *subdir, const char *name, msgsink *msgs) {
    if (!subdir || !name) return std::nullopt;
    for (const std::string &dir : dirs) {
        try {
            std::string p = makepath(dir.c_str(), subdir, name);
            // Existence only: the reader opens it and says what is wrong. A
            // lookup that the system fails is said (and the file taken for
            // missing here).
            if (syskindof(p.c_str()) != syskind::none) return p;
            if (syslasterr() == syserr::other) readfail(p.c_str(), msgs);
        } catch (const std::bad_alloc &) {
            // no memory for this directory's path: not found here
        }
    }
    return std::nullopt;
}

namespace {
path_t find(const searchdirs &d, const char *subdir, const char *name) {
    return findfile(d.dirs, subdir, name, d.msgs);
}
} // namespace

void locatewords(const searchdirs &d, int menu, int index, located &at) {
    const idxrow &ir = idxtab[index];
    const menurow &mr = menutab[menu];
    at.idx = find(d, indexdir, ir.idxname);
    at.revidx = find(d, indexdir, ir.revidxname);
    at.lst = find(d, listdir, ir.lstname);
    at.revlst = find(d, listdir, ir.revlstname);
    at.dat = find(d, datadir, mr.datname);
    at.inf = find(d, datadir, mr.infname);
    at.spellidx = index == idxwhole ? find(d, indexdir, spelltab.idxname) : std::nullopt;
    at.fts = find(d, indexdir, ftstab.dbname);
}

void locatekanji(const searchdirs &d, located &at) {
    const kanjirow &k = kanjitab;
    at.idx = find(d, indexdir, k.idxname);
    at.lst = find(d, listdir, k.lstname);
    at.dat = find(d, datadir, menutab[menukanji].datname);
    at.inf = find(d, datadir, menutab[menukanji].infname);
    at.strokeidx = find(d, indexdir, k.strokeidxname);
    at.strokelst = find(d, listdir, k.strokelstname);
    at.bushuidx = find(d, indexdir, k.bushuidxname);
    at.bushulst = find(d, listdir, k.bushulstname);
    at.bushusls1 = find(d, listdir, k.bushusls1name);
    at.bushusls2 = find(d, listdir, k.bushusls2name);
    at.fts = find(d, indexdir, ftstab.dbname);
}

void locatebuild(const searchdirs &d, located &at) {
    at.idx = find(d, indexdir, idxtab[idxwhole].idxname);
    at.lst = find(d, listdir, idxtab[idxwhole].lstname);
    at.dat = find(d, datadir, menutab[menumain].datname);
}

void locatetext(const searchdirs &d, int menu, located &at) {
    const menurow &m = menutab[menu];
    at.dat = find(d, datadir, m.datname);
    at.inf = find(d, datadir, m.infname);
}

const path_t *locatekeys(const searchdirs &d, int menu, int index, bool rev, const char *&title,
                         located &at) {
    if (menu == menumain) {
        const idxrow &row = idxtab[index];
        title = row.title;
        if (rev) {
            at.revidx = find(d, indexdir, row.revidxname);
            return &at.revidx;
        }
        at.idx = find(d, indexdir, row.idxname);
        return &at.idx;
    }
    if (menu == menukanji) {
        title = kanjitab.title;
        at.idx = find(d, indexdir, kanjitab.idxname);
        return &at.idx;
    }
    return nullptr;
}

const path_t *locateheads(const searchdirs &d, int menu, int index, const char *&title,
                          located &at) {
    if (menu == menumain) {
        const idxrow &row = idxtab[index];
        title = row.title;
        at.lst = find(d, listdir, row.lstname);
        return &at.lst;
    }
    if (menu == menukanji) {
        title = kanjitab.title;
        at.lst = find(d, listdir, kanjitab.lstname);
        return &at.lst;
    }
    return nullptr;
}

void locatebushulist(const searchdirs &d, located &at) {
    at.bushusls2 = find(d, listdir, kanjitab.bushusls2name);
}

path_t findlinktable(const searchdirs &d, int table) {
    return find(d, datadir, linktabname(table));
}
