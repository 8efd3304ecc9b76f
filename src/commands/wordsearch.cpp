// Word search: one command-line term looked up by exact, prefix or suffix
// match, its entries printed in full, or only its keys (-x) or headwords (-l).
#include "commands/wordsearch.h"

#include <string>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/links.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/lst.h"
#include "files/reader.h"
#include "text/fail.h"
#include "text/output.h"
#include "text/searchkey.h"

namespace {

constexpr int headwidth = lstheadsize; // headword column of the headword list

// The headword padded to the column; a field without a NUL gives its 42
// bytes and nothing beyond.
void putheadline(const lstrec &rec, textpos pos) {
    std::string_view head = lstheadword(rec);
    putmsgf("%-*.*s\t%ld.%ld\n", headwidth, static_cast<int>(head.size()), head.data(),
            static_cast<long>(pos.page), static_cast<long>(pos.offset));
}

// Shows element n of a list; false when its LST record cannot be read (the
// caller reports that, since what follows differs by match kind).
bool showone(uint32_t n) {
    lstrec rec;
    if (lstread(n, rec) != 0) return false;
    textpos pos = lstpos(rec);
    if (settings.listonly) {
        putheadline(rec, pos);
        return true;
    }
    if (dattext(pos.page, pos.offset, entrybuf) != 0) {
        std::string head(lstheadword(rec));
        putfailf("DAT: \"%s\"が見つかりません\n", head.c_str());
        return true;
    }
    puttext(entrybuf.c_str());
    kputc('\n');
    showlinks(pos.page, pos.offset, entrybuf.c_str());
    return true;
}

void lstmissing(const std::string &key) {
    putfailf("LST: \"%s\"が見つかりません\n", key.c_str());
}

void putkeyline(const char *key, size_t count) {
    putmsgf("%s (%ld)\n", key, static_cast<long>(count));
}

} // namespace

int wordsearch(const char *term) {
    int kind = matchexact;
    const char *k = searchkey(term, kind);
    if (!k) usage();
    const std::string key = k;

    const char *ipath = pathptr(idxpath);
    const char *lpath = pathptr(lstpath);
    if (kind == matchsuffix) {
        if (!revidxpath || !revlstpath) {
            putfailf("%s: 後方一致検索インデックスがありません\n", progname);
            return -1;
        }
        ipath = revidxpath->c_str();
        lpath = revlstpath->c_str();
    }

    const bool wantlst = !settings.idxonly;
    const bool wantdat = !settings.idxonly && !settings.listonly;
    // Whatever was opened is closed when the search ends, however it ends.
    if (idxopen(ipath) != 0) return -1;
    closeguard ci(idxclose);
    closeguard cl, cd, cinf;
    if (wantlst) {
        if (lstopen(lpath) != 0) return -1;
        cl.set(lstclose);
    }
    if (wantdat) {
        if (datopen(pathptr(datpath)) != 0) return -1;
        cd.set(datclose);
        cinf.set(infdone);
    }

    if (settings.verbose) {
        static const char *const kindname[] = {"完全一致", "前方一致", "後方一致"};
        const char *tail = settings.idxonly    ? ", 処理=検索キー一覧"
                           : settings.listonly ? ", 処理=見出し一覧"
                                               : "";
        putmsgf("《データ=%s, インデックス=%s, 条件=%s, 検索語=%s%s》\n\n",
                menutab[settings.datno].title, idxtab[settings.idxno].title, kindname[kind],
                key.c_str(), tail);
        if (settings.idxonly)
            putmsg("検索キー (候補数)\n");
        else if (settings.listonly)
            putmsgf("%-*s\t%s\n", headwidth, "見出し", "ページ位置");
    }

    uint32_t total = 0;
    numlist list;
    if (kind == matchexact) {
        if (idxfind(key.c_str(), list) == 0) {
            if (settings.idxonly) {
                putkeyline(key.c_str(), list.size());
                total += 1;
            } else {
                // An unreadable record ends this list: the rest of it is skipped.
                for (uint32_t n : list) {
                    if (!showone(n)) {
                        lstmissing(key);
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
                putkeyline(found, list.size());
                total += 1;
                continue;
            }
            for (uint32_t n : list)
                if (!showone(n)) lstmissing(key);
            total += static_cast<uint32_t>(list.size());
        }
    }

    if ((settings.idxonly || settings.listonly) && total > 0) kputc('\n');
    if (settings.verbose) putmsgf("%ld件の結果が表示されました\n\n", static_cast<long>(total));
    return 0;
}
