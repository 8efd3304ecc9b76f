// The catalogue of the files on the disc, the search of the dictionary
// directories (-d) for one of them, and the located paths.
#include "base/catalogue.h"

#include <new>
#include <string_view>

#include "base/fileio.h"
#include "base/settings.h"
#include "base/sysio.h"

const menurow menutab[menucount] = {
    {"1", "言丸本文", "dh01.dat", "dh01.inf"},     {"2", "漢字「言丸」", "dh02.dat", "dh02.inf"},
    {"3", "言丸の使い方", "dh03.dat", "dh03.inf"}, {"4", "凡例", "dh04.dat", "dh04.inf"},
    {"5", "序", "dh05.dat", "dh05.inf"},           {"6", "奥付", "dh06.dat", "dh06.inf"},
};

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

const char *const revbuildname = "db110000.idx";

const spellrow spelltab = {"表記", "db120000.idx"};
const ftsrow ftstab = {"本文", "db130000.db"};

const kanjirow kanjitab = {"音訓",         "db300000.idx", "d300000.lst",
                           "dn310000.idx", "d310000.lst",  "dn320000.idx",
                           "d320000.lst",  "dl320.sls",    "dl330.sls"};

const char *linktabname(int table) {
    static const char *const names[linktables] = {"dhlink01.tbl", "dhlink02.tbl", "dhlink03.tbl",
                                                  "dhlink04.tbl"};
    return table >= 1 && table <= linktables ? names[table - 1] : nullptr;
}

namespace {
struct slots {
    path_t idx, revidx, lst, revlst, dat, inf, spellidx;
    path_t strokeidx, strokelst, bushuidx, bushulst, bushusls1, bushusls2;
};
slots sl;
} // namespace

const path_t &idxpath = sl.idx, &revidxpath = sl.revidx, &lstpath = sl.lst, &revlstpath = sl.revlst,
             &datpath = sl.dat, &infpath = sl.inf;
const path_t &spellidxpath = sl.spellidx;
const path_t &strokeidxpath = sl.strokeidx, &strokelstpath = sl.strokelst,
             &bushuidxpath = sl.bushuidx, &bushulstpath = sl.bushulst,
             &bushusls1path = sl.bushusls1, &bushusls2path = sl.bushusls2;

std::string makepath(const char *dir, const char *subdir, const char *name) {
    std::string_view d = dir ? dir : "", s = subdir ? subdir : "", n = name ? name : "";
    std::string p;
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

path_t findfile(const char *subdir, const char *name) {
    if (!subdir || !name || !settings.dicpath) return std::nullopt;
    for (const std::string &dir : *settings.dicpath) {
        try {
            std::string p = makepath(dir.c_str(), subdir, name);
            // Existence only: the reader opens it and says what is wrong. A
            // lookup that the system fails is said (and the file taken for
            // missing here).
            if (syskindof(p.c_str()) != syskind::none) return p;
            if (syslasterr() == syserr::other) readfail(p.c_str());
        } catch (const std::bad_alloc &) {
            // no memory for this directory's path: not found here
        }
    }
    return std::nullopt;
}

void locatewords() {
    const idxrow &ir = idxtab[settings.idxno];
    const menurow &mr = menutab[settings.datno];
    sl.idx = findfile(indexdir, ir.idxname);
    sl.revidx = findfile(indexdir, ir.revidxname);
    sl.lst = findfile(listdir, ir.lstname);
    sl.revlst = findfile(listdir, ir.revlstname);
    sl.dat = findfile(datadir, mr.datname);
    sl.inf = findfile(datadir, mr.infname);
    sl.spellidx = settings.idxno == idxwhole ? findfile(indexdir, spelltab.idxname) : std::nullopt;
}

void locatekanji() {
    const kanjirow &k = kanjitab;
    sl.idx = findfile(indexdir, k.idxname);
    sl.lst = findfile(listdir, k.lstname);
    sl.dat = findfile(datadir, menutab[menukanji].datname);
    sl.inf = findfile(datadir, menutab[menukanji].infname);
    sl.strokeidx = findfile(indexdir, k.strokeidxname);
    sl.strokelst = findfile(listdir, k.strokelstname);
    sl.bushuidx = findfile(indexdir, k.bushuidxname);
    sl.bushulst = findfile(listdir, k.bushulstname);
    sl.bushusls1 = findfile(listdir, k.bushusls1name);
    sl.bushusls2 = findfile(listdir, k.bushusls2name);
}

void locatebuild() {
    sl.idx = findfile(indexdir, idxtab[idxwhole].idxname);
    sl.lst = findfile(listdir, idxtab[idxwhole].lstname);
    sl.dat = findfile(datadir, menutab[menumain].datname);
}

void locatetext() {
    const menurow &m = menutab[settings.datno];
    sl.dat = findfile(datadir, m.datname);
    sl.inf = findfile(datadir, m.infname);
}

const path_t *locatekeys(const char *&title) {
    if (settings.datno == menumain) {
        const idxrow &row = idxtab[settings.idxno];
        title = row.title;
        if (settings.revidx) {
            sl.revidx = findfile(indexdir, row.revidxname);
            return &sl.revidx;
        }
        sl.idx = findfile(indexdir, row.idxname);
        return &sl.idx;
    }
    if (settings.datno == menukanji) {
        title = kanjitab.title;
        sl.idx = findfile(indexdir, kanjitab.idxname);
        return &sl.idx;
    }
    return nullptr;
}

const path_t *locateheads(const char *&title) {
    if (settings.datno == menumain) {
        const idxrow &row = idxtab[settings.idxno];
        title = row.title;
        sl.lst = findfile(listdir, row.lstname);
        return &sl.lst;
    }
    if (settings.datno == menukanji) {
        title = kanjitab.title;
        sl.lst = findfile(listdir, kanjitab.lstname);
        return &sl.lst;
    }
    return nullptr;
}

void locatebushulist() {
    sl.bushusls2 = findfile(listdir, kanjitab.bushusls2name);
}

path_t findlinktable(int table) {
    return findfile(datadir, linktabname(table));
}

void catalogreset() {
    sl = slots{};
}
