// Debug reports (-z): the dispatch to the parameter report, the external-
// character dump and the DAT and INF page dumps, and the -zh report of the
// headers of every file the selected menu and index rows use.
#include "commands/debuginfo.h"

#include <cstdint>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/params.h"
#include "files/dat.h"
#include "files/inf.h"
#include "files/readers.h"
#include "text/gaiji.h"
#include "text/output.h"

namespace {

// One file's header block: the reader's report when it opens, otherwise the
// message the reader printed in its place.
void showhead(session &s, filekind kind, const path_t &p) {
    const readerkind &k = readerkindof(kind);
    termfiles files(s);
    if (files.open(kind, pathptr(p)) != 0) return;
    k.head(s.readers);
}

// The kanji dictionary's fixed files, in its three sections.
void kanjiheads(session &s) {
    located &at = s.paths;
    locatekanji(s.where(), at);

    putmsg("《《音訓インデックス関連》》\n\n");
    showhead(s, filekind::idx, at.idx);
    showhead(s, filekind::lst, at.lst);
    putmsg("《《総画数インデックス関連》》\n\n");
    showhead(s, filekind::dn, at.strokeidx);
    showhead(s, filekind::lst, at.strokelst);
    putmsg("《《部首インデックス関連》》\n\n");
    showhead(s, filekind::dn, at.bushuidx);
    showhead(s, filekind::sls, at.bushusls1);
    showhead(s, filekind::sls, at.bushusls2);
    showhead(s, filekind::lst, at.bushulst);
}

// The selected index row; the headings only when it has a suffix-match or
// a spelling index (which is reported when it has been built).
void indexheads(session &s, const request &rq) {
    located &at = s.paths;
    locatewords(s.where(), rq.menu, rq.index, at);

    if (at.revidx || at.spellidx) putmsg("《《前方一致インデックス関連》》\n\n");
    showhead(s, filekind::idx, at.idx);
    showhead(s, filekind::lst, at.lst);
    if (at.revidx) {
        putmsg("《《後方一致インデックス関連》》\n\n");
        showhead(s, filekind::idx, at.revidx);
    }
    if (at.revlst) showhead(s, filekind::lst, at.revlst);
    if (at.spellidx) {
        putmsgf("《《%sインデックス関連》》\n\n", spelltab.title);
        showhead(s, filekind::idx, at.spellidx);
        showhead(s, filekind::lst, at.lst);
    }
}

void headreport(session &s, const request &rq) {
    if (rq.menu == menukanji)
        kanjiheads(s);
    else
        indexheads(s, rq);
#if KOTOMARU_FTS
    // The full-text index, when it has been built.
    if (s.paths.fts) {
        putmsgf("《《%sインデックス関連》》\n\n", ftstab.title);
        showhead(s, filekind::fts, s.paths.fts);
    }
#endif
    locatetext(s.where(), rq.menu, s.paths);
    putmsg("《《データファイル関連》》\n\n");
    showhead(s, filekind::dat, s.paths.dat);
    showhead(s, filekind::inf, s.paths.inf);
}

// The page range as the dumps take it: the 16-bit settings widened with
// their sign.
uint32_t pagearg(int16_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

void datreport(session &s, const request &rq) {
    locatetext(s.where(), rq.menu, s.paths);
    termfiles files(s);
    if (files.dat(pathptr(s.paths.dat)) != 0) return;
    dathead(s.readers.dat);
    datdump(s.readers.dat, pagearg(settings.startpage), pagearg(settings.endpage));
}

// The INF dump shows each page's DAT text beside its tables, so both open.
void infreport(session &s, const request &rq) {
    locatetext(s.where(), rq.menu, s.paths);
    termfiles files(s);
    if (files.open(filekind::inf, pathptr(s.paths.inf)) != 0) return;
    if (files.dat(pathptr(s.paths.dat)) != 0) return;
    infhead(s.readers.inf);
    infdump(s.readers.inf, s.readers.dat, pagearg(settings.startpage), pagearg(settings.endpage));
}

} // namespace

int debuginfo(int letter, session &s, const request &rq) {
    switch (letter) {
    case 'd':
        datreport(s, rq);
        break;
    case 'i':
        infreport(s, rq);
        break;
    case 'g':
        dumpgaiji();
        break;
    case 'h':
        headreport(s, rq);
        break;
    case 'p':
        showparams();
        break;
    default:
        usage();
    }
    return 0;
}
