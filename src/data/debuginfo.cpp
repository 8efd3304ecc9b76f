// Debug reports (-z): the dispatch to the parameter report, the external-
// character dump and the DAT and INF page dumps, and the -zh report of the
// headers of every file the selected menu and index rows use.
#include "data/debuginfo.h"

#include <cstdint>

#include "data/dat.h"
#include "data/inf.h"
#include "data/lst.h"
#include "driver/catalogue.h"
#include "driver/options.h"
#include "driver/params.h"
#include "driver/settings.h"
#include "index/idx.h"
#include "kanji/dn.h"
#include "kanji/sls.h"
#include "text/gaiji.h"
#include "text/output.h"

namespace {

// One file's header block: the reader's report when it opens, otherwise the
// message the reader printed in its place.
void showidx(const path_t &p) {
    if (idxopen(pathptr(p)) != 0) return;
    idxhead();
    idxclose();
}
void showlst(const path_t &p) {
    if (lstopen(pathptr(p)) != 0) return;
    lsthead();
    lstclose();
}
void showdat(const path_t &p) {
    if (datopen(pathptr(p)) != 0) return;
    dathead();
    datclose();
}
void showinf(const path_t &p) {
    if (infopen(pathptr(p)) != 0) return;
    infhead();
    infclose();
}
void showdn(const path_t &p) {
    if (dnopen(pathptr(p)) != 0) return;
    dnhead();
    dnclose();
}
void showsls(const path_t &p) {
    if (slsopen(pathptr(p)) != 0) return;
    slshead();
    slsclose();
}

// The kanji dictionary's fixed files, in its three sections.
void kanjiheads() {
    locatekanji();

    putmsg("《《音訓インデックス関連》》\n\n");
    showidx(idxpath);
    showlst(lstpath);
    putmsg("《《総画数インデックス関連》》\n\n");
    showdn(strokeidxpath);
    showlst(strokelstpath);
    putmsg("《《部首インデックス関連》》\n\n");
    showdn(bushuidxpath);
    showsls(bushusls1path);
    showsls(bushusls2path);
    showlst(bushulstpath);
}

// The selected index row; the headings only when it has a suffix-match index.
void indexheads() {
    locatewords();

    if (revidxpath) putmsg("《《前方一致インデックス関連》》\n\n");
    showidx(idxpath);
    showlst(lstpath);
    if (revidxpath) {
        putmsg("《《後方一致インデックス関連》》\n\n");
        showidx(revidxpath);
    }
    if (revlstpath) showlst(revlstpath);
}

void locatedata() {
    const menurow &m = menutab[settings.datno];
    datpath = findfile("data", m.datname);
    infpath = findfile("data", m.infname);
}

void headreport() {
    if (settings.datno == 1)
        kanjiheads();
    else
        indexheads();
    locatedata();
    putmsg("《《データファイル関連》》\n\n");
    showdat(datpath);
    showinf(infpath);
}

// The page range as the dumps take it: the 16-bit settings widened with
// their sign.
uint32_t pagearg(int16_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

void datreport() {
    locatedata();
    if (datopen(pathptr(datpath)) != 0) return;
    dathead();
    datdump(pagearg(settings.startpage), pagearg(settings.endpage));
    datclose();
}

// The INF dump shows each page's DAT text beside its tables, so both open;
// when only the INF file opens it stays open until the program ends.
void infreport() {
    locatedata();
    if (infopen(pathptr(infpath)) != 0) return;
    if (datopen(pathptr(datpath)) != 0) return;
    infhead();
    infdump(pagearg(settings.startpage), pagearg(settings.endpage));
    infclose();
    datclose();
}

} // namespace

int debuginfo(int letter) {
    switch (letter) {
    case 'd':
        datreport();
        break;
    case 'i':
        infreport();
        break;
    case 'g':
        dumpgaiji();
        break;
    case 'h':
        headreport();
        break;
    case 'p':
        showparams();
        break;
    default:
        usage();
    }
    return 0;
}
