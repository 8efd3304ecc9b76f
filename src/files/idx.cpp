// IDX reader: open and close, the header report, page and list reads, the
// exact lookup, the prefix enumeration and the key listing.
//
// File layout (32-bit little-endian fields; details in idxformat.h):
// OFFSET                    SIZE                DESCRIPTION
// 0                         72                  header: geometry, nlevels, levelpages[6]
// hdrsize                   pagesize each       pages of level 0 (one root page), level 1, ...
//                                               down to the leaf level nlevels - 1
//   page                    itemsize each       pageitems slots, used first, empty = 0xFF
//     item 0                keysize             key, NUL-padded (none when full)
//     item keysize          4                   list offset, relative to lsttab
//     item keysize + 4      4                   count of element numbers
// lsttab + offset           4 * count           an item's element numbers
//
// The file may be damaged (a scratched disc): geometry outside the format is
// refused at open, every page and list read is bounded by the level's page
// count and the file's size, and anything that does not fit fails as a
// short read would. A file too short for the pages its header counts, or
// for the start of its element-number table, is damaged (said at open, its
// pages within the file still read), and so is one that a list runs past
// the end of (said when it is read). A list is also held to the records its
// numbers name (listroom): a count beyond them is damage, however large the
// file (a sparse one can hold gigabytes of nothing).
//
// Pages and element lists (which the items of neighbouring keys place side
// by side) come from the mapping of the file, or from two windows of the
// file, one for each; a page is looked at where it lies, not copied.
#include "files/idx.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/byteorder.h"
#include "files/idxformat.h"
#include "files/lst.h"
#include "files/reader.h"
#include "text/codes.h"
#include "text/output.h"

namespace {

constexpr const char *kind = "インデックス";
constexpr int pagestream = 1; // the window of the pages; lists use the other

} // namespace

struct idxstate {
    dictfile f;
    idxheader hdr{};
    idxlayout lay{};
    std::vector<unsigned char> page;
    // The loaded page: in the mapping or the pages' window (until the next
    // page is loaded), or in page.
    const unsigned char *at = nullptr;
    std::vector<char> scratch; // a page larger than a window, as read
    // Prefix enumeration: where the last delivered item stands.
    bool enumerating = false;
    uint64_t epage = 0;
    uint32_t eitem = 0;
    uint16_t eplen = 0;
    char foundkey[idxmaxkey + 1] = {};
    // The list file its numbers name (idxlist): the reader that has it
    // open, or its path, whose records are measured once.
    const lstreader *lst = nullptr;
    std::string lstpath;
    bool pairknown = false;
    uint64_t pairroom = anylength;
};

template class readerof<idxstate>;

namespace {

int leaflevel(const idxstate &st) {
    return static_cast<int>(st.lay.nlevels) - 1;
}

// Page p of a level into the page buffer; pages beyond the level's count
// do not exist, whatever lies at their position.
int loadpage(idxstate &st, int level, uint64_t p) {
    if (level < 0 || level > leaflevel(st) || p >= st.lay.levelpages[level]) return -1;
    // Pages keep a window of their own, beside the lists': an enumeration
    // reads the leaf pages one after another.
    // Seen where it lies rather than copied: a lookup looks at a few of
    // its items.
    const char *v =
        readerview(st.f, idxpagepos(st.lay, level, p), st.lay.pagesize, st.scratch, pagestream);
    st.at = reinterpret_cast<const unsigned char *>(v);
    if (!v) st.at = st.page.data();
    return v ? 0 : -1;
}

const unsigned char *slotat(const idxstate &st, uint32_t i) {
    return idxslot(st.at, st.lay, i);
}

// The first used slot of the loaded page whose key is not below key over n
// bytes; -1 when the page has none. cmp receives the comparison result,
// ustrncmp's: the key ends at its NUL, so that past the bytes they share
// the item's key is above it when it goes on within n.
int64_t scanpage(const idxstate &st, const char *key, uint16_t n, int &cmp) {
    const size_t m = strnlen(key, n);
    for (uint32_t i = 0; i < st.lay.pageitems; i++) {
        const unsigned char *s = slotat(st, i);
        if (idxisempty(s)) return -1;
        const int c = std::memcmp(idxitemkey(s), key, m);
        cmp = c < 0 ? -1 : c > 0 ? 1 : m < n && s[m] != 0 ? 1 : 0;
        if (cmp >= 0) return i;
    }
    return -1;
}

// The child of item i of page p, or false when the tree has no such page.
bool descend(const idxstate &st, int &level, uint64_t &p, uint32_t i) {
    if (level + 1 > leaflevel(st)) return false;
    p = p * st.lay.pageitems + i;
    level++;
    return p < st.lay.levelpages[level];
}

// The records that this index's element numbers can name: while its list
// file is open, its records. Without it (the key list of -x and -r reads
// no record, yet its counts are the same lists) those of the list file
// the caller named. anylength when neither is known, and the file's size
// alone bounds a list.
uint64_t listroom(idxstate &st) {
    const uint64_t open = st.lst ? lstroom(*st.lst) : anylength;
    if (open != anylength) return open;
    if (!st.pairknown) {
        st.pairroom = st.lstpath.empty() ? anylength : lstroomof(st.lstpath.c_str());
        st.pairknown = true;
    }
    return st.pairroom;
}

int readnums(idxstate &st, uint32_t offset, uint32_t count, numlist &out) {
    out.clear();
    if (!st.f.isopen()) return -1;
    return readerlist(st.f, uint64_t(st.lay.lsttab) + offset, count, listroom(st), out);
}

int readlist(idxstate &st, const unsigned char *s, numlist &list) {
    return readnums(st, idxitemoffset(s, st.lay), idxitemcount(s, st.lay), list);
}

int deliver(idxstate &st, const unsigned char *s, const char *&found, numlist &list) {
    if (readlist(st, s, list) != 0) return -1;
    std::memcpy(st.foundkey, s, st.lay.keysize);
    st.foundkey[st.lay.keysize] = '\0';
    found = st.foundkey;
    return 0;
}

} // namespace

int idxopen(idxreader &r, const char *path) {
    idxstate &st = r.state();
    if (st.f.isopen()) return -1;
    uint32_t raw[idxhdrlen / 4];
    if (readeropen(st.f, path, kind, raw, sizeof raw, r.msgs, r.mapnow) != 0) return -1;
    for (uint32_t &w : raw)
        w = swap32(w);
    std::memcpy(&st.hdr, raw, sizeof raw);
    st.lay = idxlayoutof(st.hdr);
    if (!idxlayoutok(st.lay)) {
        readerbadheader(kind, r.msgs);
        readerreset(st);
        return -1;
    }
    try {
        st.page.assign(st.lay.pagesize, 0);
        st.at = st.page.data();
    } catch (const std::bad_alloc &) {
        readernomemory(r.msgs);
        readerreset(st);
        return -1;
    }
    if (readerholds(st.f, idxlevelpos(st.lay, int(st.lay.nlevels))))
        readerholds(st.f, st.lay.lsttab);
    return 0;
}

int idxclose(idxreader &r) {
    return readerclose(r.state());
}

void idxlist(idxreader &r, const lstreader *lst, const char *lstpath) {
    idxstate &st = r.state();
    if (!st.f.isopen()) return;
    st.lst = lst;
    const std::string_view path = lstpath ? lstpath : "";
    if (path == st.lstpath) return; // measured already, if asked for
    st.lstpath = path;
    st.pairknown = false;
    st.pairroom = anylength;
}

int idxhead(idxreader &r) {
    const idxstate &st = r.state();
    if (!st.f.isopen()) return -1;
    const idxheader &h = st.hdr;
    putmsg("《インデックスヘッダー情報》\n");
    putmsgf("   IDXファイル名: %s\n", dispname(st.f.path.c_str()).c_str());
    putmsgf("  ヘッダーサイズ: %lu\n", (unsigned long)h.hdrsize);
    putmsgf("   LST要素番号表: 0x%lx\n", (unsigned long)h.lsttab);
    putmsgf("   IDXページ総数: %lu\n", (unsigned long)h.npages);
    putmsgf(" IDXページサイズ: %lu\n", (unsigned long)h.pagesize);
    putmsgf("  ページ内項目数: %lu\n", (unsigned long)h.pageitems);
    putmsgf("      項目サイズ: %lu\n", (unsigned long)h.itemsize);
    putmsgf("  項目キーサイズ: %lu\n", (unsigned long)h.keysize);
    putmsgf("      ページ段数: %lu\n", (unsigned long)h.nlevels);
    for (uint32_t i = 0; i < st.lay.nlevels; i++)
        putmsgf(" レベル%dページ数: %lu\n", int(i), (unsigned long)h.levelpages[i]);
    std::fputc('\n', stdout);
    return 0;
}

int idxpage(idxreader &r, int level, int page) {
    idxstate &st = r.state();
    if (!st.f.isopen() || page < 0) return -1;
    return loadpage(st, level, uint64_t(page));
}

int idxnums(idxreader &r, uint32_t offset, uint32_t count, numlist &out) {
    return readnums(r.state(), offset, count, out);
}

int idxfind(idxreader &r, const char *key, numlist &list) {
    idxstate &st = r.state();
    list.clear();
    if (!st.f.isopen() || !key) return -1;
    int level = 0;
    uint64_t p = 0;
    for (;;) {
        if (loadpage(st, level, p) != 0) return -1;
        int cmp = 0;
        int64_t i = scanpage(st, key, static_cast<uint16_t>(st.lay.keysize), cmp);
        if (i < 0) return -1;
        // An inner item carries the list of the leaf item it copies.
        if (cmp == 0) return readlist(st, slotat(st, uint32_t(i)), list);
        if (!descend(st, level, p, uint32_t(i))) return -1;
    }
}

int idxprefix(idxreader &r, const char *key, int next, const char *&found, numlist &list) {
    idxstate &st = r.state();
    list.clear();
    if (!st.f.isopen() || !key) return -1;
    if (!next) {
        st.enumerating = false;
        // An item key holds at most keysize bytes, so the prefix is compared
        // over no more than that: a longer search key matches an item that
        // fills its field with the key's first keysize bytes.
        size_t len = std::strlen(key);
        st.eplen = static_cast<uint16_t>(len < st.lay.keysize ? len : st.lay.keysize);
        int level = 0;
        uint64_t p = 0;
        for (;;) {
            if (loadpage(st, level, p) != 0) return -1;
            int cmp = 0;
            int64_t i = scanpage(st, key, st.eplen, cmp);
            if (i < 0) return -1;
            if (cmp == 0 && level == leaflevel(st)) {
                if (deliver(st, slotat(st, uint32_t(i)), found, list) != 0) return -1;
                st.enumerating = true;
                st.epage = p;
                st.eitem = uint32_t(i);
                return 0;
            }
            // The first key with the prefix lies in this item's subtree.
            if (!descend(st, level, p, uint32_t(i))) return -1;
        }
    }
    if (!st.enumerating) return -1;
    st.enumerating = false;
    if (++st.eitem >= st.lay.pageitems) {
        if (loadpage(st, leaflevel(st), st.epage + 1) != 0) return -1;
        st.epage++;
        st.eitem = 0;
    }
    const unsigned char *s = slotat(st, st.eitem);
    // The empty tail of the last leaf page ends the enumeration, whatever the key.
    if (idxisempty(s) || ustrncmp(idxitemkey(s), key, st.eplen) > 0) return -1;
    if (deliver(st, s, found, list) != 0) return -1;
    st.enumerating = true;
    return 0;
}

int idxkeys(idxreader &r, int showcount) {
    idxstate &st = r.state();
    if (!st.f.isopen()) return -1;
    int leaf = leaflevel(st);
    if (!st.f.file.seek(idxlevelpos(st.lay, leaf))) return -1;
    long n = 0;
    char key[idxmaxkey + 1];
    st.at = st.page.data();
    for (uint32_t p = 0; p < st.lay.levelpages[leaf]; p++) {
        if (st.f.file.read(st.page.data(), st.lay.pagesize) != long(st.lay.pagesize)) {
            readerdamaged(st.f); // a page the header counts
            return -1;
        }
        for (uint32_t i = 0; i < st.lay.pageitems; i++) {
            const unsigned char *s = slotat(st, i);
            if (idxisempty(s)) break;
            std::memcpy(key, s, st.lay.keysize);
            key[st.lay.keysize] = '\0';
            putmsgf("%-.*s (%ld)\n", int(st.lay.keysize), key, long(idxitemcount(s, st.lay)));
            n++;
        }
    }
    std::fputc('\n', stdout);
    if (showcount) putmsgf("%ld件の結果が表示されました\n\n", n);
    return 0;
}

const idxheader *idxgethdr(const idxreader &r) {
    const idxstate &st = r.state();
    return st.f.isopen() ? &st.hdr : nullptr;
}
const unsigned char *idxgetpage(const idxreader &r) {
    const idxstate &st = r.state();
    return st.f.isopen() ? st.at : nullptr;
}
const char *idxgetpath(const idxreader &r) {
    const idxstate &st = r.state();
    return st.f.isopen() ? st.f.path.c_str() : nullptr;
}
bool idxisopen(const idxreader &r) {
    return r.state().f.isopen();
}
