// SLS reader: the radical files of the kanji dictionary, item n (radical n)
// with its label and its list of element numbers, and a walk over the items.
//
// File layout (32-bit little-endian words; details in slsformat.h):
// OFFSET                       SIZE            DESCRIPTION
// 0                            32              header: header size, table offset (8),
//                                              item count (12), item size (16),
//                                              label size L (20), aux size A (24)
// 32 + (n - 1) * item size     item size       item n: label, aux data, unused 8,
//                                              list offset (L+A+8), list length (L+A+12)
// table offset                                 end of the items; the element numbers
// table offset + list offset   4 * length      item n's element numbers
//
// The file may be damaged: an item size of 0, above 65535 or too small for
// the fields the header places in it is refused at open (so the walk always
// advances), and a list longer than the open list file has records, or one
// that would run past the end of the file, is refused before anything is
// allocated. A file too short for the items its header counts, or for the
// start of its table, is damaged (said at open), and so is one that a list
// runs past the end of (said when it is read). Items and short lists come
// from the mapping of the file or its window.
#include "files/sls.h"

#include <algorithm>
#include <new>

#include "base/byteorder.h"
#include "files/lst.h"
#include "files/reader.h"
#include "files/slsformat.h"
#include "text/codes.h"
#include "text/output.h"

struct slsstate {
    dictfile f;
    uint32_t slshdr[slshdrwords] = {};
    std::vector<unsigned char> item; // one item, for slsitem
    uint64_t nextpos = 0;            // slsnext: just after the last item read
    const lstreader *lst = nullptr;  // slslist
};

template class readerof<slsstate>;

namespace {

uint32_t itemsize(const slsstate &st) {
    return st.slshdr[slswitemsize];
}

void nomemory(slsreader &r) {
    readernomemory(r.msgs);
    readerreset(r.state());
}

} // namespace

int slsopen(slsreader &r, const char *path) {
    slsstate &st = r.state();
    if (st.f.isopen()) return -1;
    uint32_t raw[slshdrwords];
    if (readeropen(st.f, path, "SLS", raw, sizeof raw, r.msgs, r.mapnow) != 0) return -1;
    for (size_t i = 0; i < slshdrwords; i++)
        st.slshdr[i] = swap32(raw[i]);
    // An item is read whole into one buffer and must hold the list fields.
    const uint32_t is = itemsize(st);
    if (is == 0 || is > slsmaxitem ||
        slsminitem(st.slshdr[slswlabelsize], st.slshdr[slswauxsize]) > is) {
        readerbadheader("SLS", r.msgs);
        readerreset(st);
        return -1;
    }
    st.nextpos = slshdrlen;
    try {
        st.item.assign(itemsize(st), 0);
    } catch (const std::bad_alloc &) {
        nomemory(r);
        return -1;
    }
    const uint32_t count = st.slshdr[slswcount];
    if (readerholds(st.f, st.slshdr[slswtable]) && count > 0)
        readerholds(st.f, slsitempos(is, count) + is);
    return 0;
}

int slsclose(slsreader &r) {
    return readerclose(r.state());
}

void slslist(slsreader &r, const lstreader *lst) {
    if (r.state().f.isopen()) r.state().lst = lst;
}

int slshead(slsreader &r) {
    const slsstate &st = r.state();
    if (!st.f.isopen()) return -1;
    putmsg("《漢字検索SLSヘッダー情報》\n");
    putmsgf("   SLSファイル名: %s\n", dispname(st.f.path.c_str()).c_str());
    putmsgf("  ヘッダーサイズ: %lu\n", (unsigned long)st.slshdr[slswhdrsize]);
    putmsgf("   LST要素番号表: 0x%lx\n", (unsigned long)st.slshdr[slswtable]);
    putmsgf("          項目数: %lu\n", (unsigned long)st.slshdr[slswcount]);
    putmsgf("      項目サイズ: %lu\n", (unsigned long)st.slshdr[slswitemsize]);
    putmsgf("    ラベルサイズ: %lu\n", (unsigned long)st.slshdr[slswlabelsize]);
    putmsgf("補助データサイズ: %lu\n", (unsigned long)st.slshdr[slswauxsize]);
    putmsg("\n");
    return 0;
}

int slsitem(slsreader &r, uint32_t n, numlist &list) {
    slsstate &st = r.state();
    list.clear();
    if (!st.f.isopen()) return -1;
    if (n - 1 >= st.slshdr[slswcount]) return -1;
    if (!readerrec(st.f, slsitempos(itemsize(st), n), st.item.data(), itemsize(st))) return -1;
    const uint32_t l = st.slshdr[slswlabelsize], a = st.slshdr[slswauxsize];
    uint32_t off = get32le(st.item.data() + slslistoff(l, a));
    uint32_t len = get32le(st.item.data() + slslistlen(l, a));
    if (len == 0) return -1; // an empty list is no list
    // The numbers name records of the kanji list opened with this file.
    return readerlist(st.f, uint64_t(st.slshdr[slswtable]) + off, len,
                      st.lst ? lstroom(*st.lst) : anylength, list);
}

int slsnext(slsreader &r, int flag, std::vector<unsigned char> &out) {
    slsstate &st = r.state();
    out.clear();
    if (!st.f.isopen()) return -1;
    if (flag == 0) st.nextpos = slshdrlen;
    if (st.nextpos >= st.slshdr[slswtable]) return -1;
    try {
        out.resize(itemsize(st));
    } catch (const std::bad_alloc &) {
        nomemory(r);
        return -1;
    }
    uint64_t at = st.nextpos;
    st.nextpos += itemsize(st); // a short read leaves the walk at its end
    if (!readerrec(st.f, at, out.data(), out.size())) {
        std::vector<unsigned char>().swap(out);
        return -1;
    }
    return 0;
}

uint64_t slsroom(const slsreader &r) {
    const slsstate &st = r.state();
    if (!st.f.isopen()) return anylength;
    const uint64_t held = st.f.size < slshdrlen ? 0 : (st.f.size - slshdrlen) / itemsize(st);
    return std::min<uint64_t>(st.slshdr[slswcount], held);
}

uint32_t slslabelsize(const slsreader &r) {
    const slsstate &st = r.state();
    return st.f.isopen() ? st.slshdr[slswlabelsize] : 0;
}

bool slsisopen(const slsreader &r) {
    return r.state().f.isopen();
}
