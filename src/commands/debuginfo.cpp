// Debug reports (-z): the dispatch to the parameter report, the external-
// character dump and the DAT and INF page dumps, and the -zh report of the
// headers of every file the selected menu and index rows use.
#include "commands/debuginfo.h"

#include <cstdint>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/params.h"
#include "files/dat.h"
#include "files/dn.h"
#include "files/idx.h"
#include "files/inf.h"
#include "files/lst.h"
#include "files/reader.h"
#include "files/sls.h"
#include "text/gaiji.h"
#include "text/output.h"

namespace {

// One file's header block: the reader's report when it opens, otherwise the
// message the reader printed in its place.
template <int (*open)(const char *), int (*head)(), int (*close)()> void showhead(const path_t &p) {
    if (open(pathptr(p)) != 0) return;
    closeguard c(close);
    head();
}
constexpr auto showidx = showhead<idxopen, idxhead, idxclose>;
constexpr auto showlst = showhead<lstopen, lsthead, lstclose>;
constexpr auto showdat = showhead<datopen, dathead, datclose>;
constexpr auto showinf = showhead<infopen, infhead, infclose>;
constexpr auto showdn = showhead<dnopen, dnhead, dnclose>;
constexpr auto showsls = showhead<slsopen, slshead, slsclose>;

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

// The selected index row; the headings only when it has a suffix-match or
// a spelling index (which is reported when it has been built).
void indexheads() {
    locatewords();

    if (revidxpath || spellidxpath) putmsg("《《前方一致インデックス関連》》\n\n");
    showidx(idxpath);
    showlst(lstpath);
    if (revidxpath) {
        putmsg("《《後方一致インデックス関連》》\n\n");
        showidx(revidxpath);
    }
    if (revlstpath) showlst(revlstpath);
    if (spellidxpath) {
        putmsgf("《《%sインデックス関連》》\n\n", spelltab.title);
        showidx(spellidxpath);
        showlst(lstpath);
    }
}

void headreport() {
    if (settings.datno == 1)
        kanjiheads();
    else
        indexheads();
    locatetext();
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
    locatetext();
    if (datopen(pathptr(datpath)) != 0) return;
    closeguard cd(datclose);
    dathead();
    datdump(pagearg(settings.startpage), pagearg(settings.endpage));
}

// The INF dump shows each page's DAT text beside its tables, so both open;
// when only the INF file opens it stays open until the program ends.
void infreport() {
    locatetext();
    if (infopen(pathptr(infpath)) != 0) return;
    if (datopen(pathptr(datpath)) != 0) return;
    closeguard ci(infclose), cd(datclose);
    infhead();
    infdump(pagearg(settings.startpage), pagearg(settings.endpage));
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
