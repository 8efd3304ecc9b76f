// Key and headword listings: every key of an index with its count (-x, -r),
// or every record of a list with its text position (-l), when no term is given.
#include "commands/listing.h"

#include <climits>
#include <cstring>

#include "base/catalogue.h"
#include "files/idx.h"
#include "files/lst.h"

namespace {

void noindex(resultwriter &out) {
    out.failf("検索インデックスはありません\n");
}

// Every key of the open index's leaf level in key order, page after page; a
// page that cannot be read ends the walk (false).
bool leafkeys(idxreader &ix, resultwriter &out, long &n) {
    const idxlayout lay = idxlayoutof(*idxgethdr(ix));
    const int leaf = static_cast<int>(lay.nlevels) - 1;
    char key[idxmaxkey + 1];
    for (uint32_t p = 0; p < lay.levelpages[leaf]; p++) {
        if (p > uint32_t(INT_MAX) || idxpage(ix, leaf, static_cast<int>(p)) != 0) return false;
        const unsigned char *page = idxgetpage(ix);
        for (uint32_t i = 0; i < lay.pageitems; i++) {
            const unsigned char *s = idxslot(page, lay, i);
            if (idxisempty(s)) break;
            std::memcpy(key, s, lay.keysize);
            key[lay.keysize] = '\0';
            out.keyline(key, static_cast<long>(idxitemcount(s, lay)));
            n++;
        }
    }
    return true;
}

} // namespace

int keylist(session &s, const request &rq, resultwriter &out) {
    const routeto route(s, out);
    const char *title = nullptr;
    const path_t *path = locatekeys(s.where(), rq.menu, rq.index, rq.revidx, title, s.paths);
    if (!path) {
        noindex(out);
        return -1;
    }
    termfiles files(s);
    // The listing reads no list, so its file is not named.
    if (files.idx(pathptr(*path), nullptr) != 0) return -1;
    resultheading h;
    h.op = resultop::keylist;
    h.mode = resultmode::keys;
    h.data = menutab[rq.menu].title;
    h.index = title;
    out.heading(h);
    if (rq.verbose) out.columns(resultcols::keys);
    // A leaf page that cannot be read ends the listing, without its closing
    // lines; it still counts as run.
    long n = 0;
    if (leafkeys(s.readers.idx, out, n)) out.closing(static_cast<uint64_t>(n), true);
    return 0;
}

int headlist(session &s, const request &rq, resultwriter &out) {
    const routeto route(s, out);
    const char *title = nullptr;
    const path_t *path = locateheads(s.where(), rq.menu, rq.index, title, s.paths);
    if (!path) {
        noindex(out);
        return -1;
    }
    termfiles files(s);
    if (files.lst(pathptr(*path)) != 0) return -1;
    resultheading h;
    h.op = resultop::headlist;
    h.mode = resultmode::heads;
    h.data = menutab[rq.menu].title;
    h.index = title;
    out.heading(h);
    if (rq.verbose) out.columns(resultcols::heads);
    uint32_t count = 0;
    lstrec rec;
    // A record that cannot be read is taken as the end of the list.
    for (int flag = 0; lstnext(s.readers.lst, flag, rec) == 0; flag = 1) {
        const int32_t kanji = lstkanjipage(rec);
        if (kanji == -1) {
            textpos pos = lstrawpos(rec);
            out.headline(lstheadword(rec), static_cast<long>(pos.page),
                         static_cast<long>(pos.offset), false);
        } else {
            out.headline(lstheadword(rec), static_cast<long>(kanji), 0, true);
        }
        count++;
    }
    out.closing(count, true);
    return 0;
}
