// Word search: one command-line term looked up by exact, prefix or suffix
// match, its entries shown in full, or only its keys (-x) or headwords (-l).
#include "commands/wordsearch.h"

#include <string>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/links.h"
#include "commands/termfiles.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/lst.h"
#include "text/searchkey.h"

namespace {

// Shows element n of a list; false when its LST record cannot be read (the
// caller reports that, since what follows differs by match kind).
bool showone(uint32_t n, resultwriter &out) {
    lstrec rec;
    if (lstread(n, rec) != 0) return false;
    textpos pos = lstpos(rec);
    if (settings.listonly) {
        out.headline(lstheadword(rec), static_cast<long>(pos.page), static_cast<long>(pos.offset),
                     false);
        return true;
    }
    if (dattext(pos.page, pos.offset, entrybuf) != 0) {
        std::string head(lstheadword(rec));
        out.failf("DAT: \"%s\"が見つかりません\n", head.c_str());
        return true;
    }
    out.entry({lstheadword(rec), pos, entrybuf.c_str()});
    showlinks(pos.page, pos.offset, entrybuf.c_str(), out);
    return true;
}

void lstmissing(const std::string &key, resultwriter &out) {
    out.failf("LST: \"%s\"が見つかりません\n", key.c_str());
}

} // namespace

int wordsearch(const char *term, resultwriter &out) {
    int kind = matchexact;
    const char *k = searchkey(term, kind);
    if (!k) return termrefused;
    const std::string key = k;

    const char *ipath = pathptr(idxpath);
    const char *lpath = pathptr(lstpath);
    if (kind == matchsuffix) {
        if (!revidxpath || !revlstpath) {
            out.failf("%s: 後方一致検索インデックスがありません\n", progname);
            return -1;
        }
        ipath = revidxpath->c_str();
        lpath = revlstpath->c_str();
    }

    const bool wantlst = !settings.idxonly;
    const bool wantdat = !settings.idxonly && !settings.listonly;
    // Whatever was opened is closed when the search ends, however it ends
    // (or kept open for the next term).
    termfiles files;
    if (files.idx(ipath) != 0) return -1;
    if (wantlst && files.lst(lpath) != 0) return -1;
    if (wantdat && files.dat(pathptr(datpath)) != 0) return -1;

    const resultmode mode = settings.idxonly    ? resultmode::keys
                            : settings.listonly ? resultmode::heads
                                                : resultmode::entries;
    resultheading h;
    h.mode = mode;
    h.data = menutab[settings.datno].title;
    h.index = idxtab[settings.idxno].title;
    h.match = kind;
    h.key = key.c_str();
    out.heading(h);
    if (settings.verbose) {
        if (mode == resultmode::keys)
            out.columns(resultcols::keys);
        else if (mode == resultmode::heads)
            out.columns(resultcols::heads);
    }

    uint32_t total = 0;
    numlist list;
    if (kind == matchexact) {
        if (idxfind(key.c_str(), list) == 0) {
            if (settings.idxonly) {
                out.keyline(key.c_str(), static_cast<long>(list.size()));
                total += 1;
            } else {
                // An unreadable record ends this list: the rest of it is skipped.
                for (uint32_t n : list) {
                    if (out.enough()) break;
                    if (!showone(n, out)) {
                        lstmissing(key, out);
                        break;
                    }
                }
                total += static_cast<uint32_t>(list.size());
            }
        }
    } else {
        const char *found = nullptr;
        for (int next = 0; idxprefix(key.c_str(), next, found, list) == 0; next = 1) {
            if (settings.idxonly) {
                out.keyline(found, static_cast<long>(list.size()));
                total += 1;
                continue;
            }
            for (uint32_t n : list)
                if (!out.enough() && !showone(n, out)) lstmissing(key, out);
            total += static_cast<uint32_t>(list.size());
        }
    }

    out.closing(total, (settings.idxonly || settings.listonly) && total > 0);
    return 0;
}
