// DN reader: the stroke-count indexes of the kanji dictionary, item n (a
// stroke count) to its list of element numbers.
//
// File layout (32-bit little-endian words; details in dnformat.h):
// OFFSET                       SIZE            DESCRIPTION
// 0                            64              header: header size, table offset (8),
//                                              item count (40), item size (44)
// 64 + (n - 1) * item size     12              item n: list offset, list length, unused
// table offset + list offset   4 * length      item n's element numbers
//
// The file may be damaged: item positions are computed wide, and a list
// longer than what its numbers can name, or one that would run past the end
// of the file, is refused before anything is allocated. A file too short
// for the items its header counts, or for the start of its table, is
// damaged (said at open), and so is one that a list runs past the end of
// (said when it is read). Items and short lists come from the mapping of
// the file or its window.
#include "files/dn.h"

#include <algorithm>

#include "base/byteorder.h"
#include "files/dnformat.h"
#include "files/lst.h"
#include "files/reader.h"
#include "files/sls.h"
#include "text/codes.h"
#include "text/output.h"

struct dnstate {
    dictfile f;
    uint32_t dnhdr[dnhdrwords] = {};
    const lstreader *lst = nullptr; // dnlists
    const slsreader *sls = nullptr;
};

template class readerof<dnstate>;

namespace {

// What a list's numbers can name: the total-stroke index names records of
// the kanji list, the radical-stroke index radicals, the items of the
// radical file. The reader cannot tell the two apart, so a list is held to
// the larger of those that are open; anylength when neither is.
uint64_t listroom(const dnstate &st) {
    const uint64_t records = st.lst ? lstroom(*st.lst) : anylength;
    const uint64_t radicals = st.sls ? slsroom(*st.sls) : anylength;
    if (records == anylength) return radicals;
    if (radicals == anylength) return records;
    return std::max(records, radicals);
}

} // namespace

int dnopen(dnreader &r, const char *path) {
    dnstate &st = r.state();
    if (st.f.isopen()) return -1;
    uint32_t raw[dnhdrwords];
    if (readeropen(st.f, path, "DNインデックス", raw, sizeof raw, r.msgs, r.mapnow) != 0) return -1;
    for (size_t i = 0; i < dnhdrwords; i++)
        st.dnhdr[i] = swap32(raw[i]);
    const uint32_t count = st.dnhdr[dnwcount];
    if (readerholds(st.f, st.dnhdr[dnwtable]) && count > 0)
        readerholds(st.f, dnitempos(st.dnhdr[dnwitemsize], count) + dnitemlen);
    return 0;
}

int dnclose(dnreader &r) {
    return readerclose(r.state());
}

void dnlists(dnreader &r, const lstreader *lst, const slsreader *sls) {
    dnstate &st = r.state();
    if (!st.f.isopen()) return;
    st.lst = lst;
    st.sls = sls;
}

bool dnisopen(const dnreader &r) {
    return r.state().f.isopen();
}

int dnhead(dnreader &r) {
    const dnstate &st = r.state();
    if (!st.f.isopen()) return -1;
    putmsg("《漢字検索DNインデックスヘッダー情報》\n");
    putmsgf("    DNファイル名: %s\n", dispname(st.f.path.c_str()).c_str());
    putmsgf("  ヘッダーサイズ: %lu\n", (unsigned long)st.dnhdr[dnwhdrsize]);
    putmsgf("   LST要素番号表: 0x%lx\n", (unsigned long)st.dnhdr[dnwtable]);
    putmsgf("          項目数: %lu\n", (unsigned long)st.dnhdr[dnwcount]);
    putmsgf("      項目サイズ: %lu\n", (unsigned long)st.dnhdr[dnwitemsize]);
    putmsg("\n");
    return 0;
}

uint32_t dnitems(const dnreader &r) {
    const dnstate &st = r.state();
    return st.f.isopen() ? st.dnhdr[dnwcount] : 0;
}

int dnitem(dnreader &r, uint32_t n, numlist &list) {
    dnstate &st = r.state();
    list.clear();
    if (!st.f.isopen()) return -1;
    if (n - 1 >= st.dnhdr[dnwcount]) return -1;
    unsigned char item[dnitemlen];
    if (!readerrec(st.f, dnitempos(st.dnhdr[dnwitemsize], n), item, sizeof item)) return -1;
    uint32_t off = get32le(item + dnolistoff);
    uint32_t len = get32le(item + dnolistlen);
    if (len == 0) return 0;
    return readerlist(st.f, uint64_t(st.dnhdr[dnwtable]) + off, len, listroom(st), list);
}
