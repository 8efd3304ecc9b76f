// DAT reader: page directory and page text, a one-page cache, the entry text
// at a text position, the header lines of -zh and the -zd page dump.
//
// File layout (32-bit little-endian fields; details in datformat.h):
// OFFSET             SIZE    DESCRIPTION
//      0                4    N, the number of pages
// 4 + 8 * (p - 1)       8    page p: file offset and length (at most 32000)
// anywhere         length    page p's data, Shift-JIS with CR line ends
//
// The directory entry of another page comes from the file's window, which
// holds the entries of its neighbours too, so a run over many pages does not
// read the directory for each; the page itself is read straight into the
// page buffer. A length above 32000 is refused before anything lands in the
// page buffer, and a page that runs past the end of the file fails as a
// short read.
#include "files/dat.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "base/byteorder.h"
#include "files/datformat.h"
#include "files/dhlinkformat.h"
#include "files/reader.h"
#include "text/codes.h"
#include "text/output.h"
#include "text/vec16.h"

struct datstate {
    dictfile f;
    uint32_t count = 0; // N
    pagecache cache;
    std::vector<char> shown; // the loaded page as datpagetext gives it
};

template class readerof<datstate>;

namespace {

// The end of the entry text that starts at from: just after the CR that
// another CR follows (the empty line), or end; marks tells whether the
// text holds the lead byte of the link marks. Sixteen bytes at a time,
// each compared with its neighbour.
const char *entryend(const char *from, const char *end, bool &marks) {
    const auto *p = reinterpret_cast<const unsigned char *>(from);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    uint64_t lead = 0;
    for (; e - p > 16; p += 16) {
        const u8x16 v = load16(p);
        const uint64_t m = lanebits((v == '\r') & (load16(p + 1) == '\r'));
        const uint64_t l = lanebits(v == linkmarklead);
        if (m) {
            const auto n = static_cast<unsigned>(std::countr_zero(m)) + 1;
            marks = (lead | (l & ((uint64_t{1} << n) - 1))) != 0;
            return reinterpret_cast<const char *>(p) + n;
        }
        lead |= l;
    }
    for (; e - p > 1; p++) {
        lead |= *p == linkmarklead;
        if (p[0] == '\r' && p[1] == '\r') {
            marks = lead != 0;
            return reinterpret_cast<const char *>(p) + 1;
        }
    }
    marks = lead != 0 || (p < e && *p == linkmarklead);
    return end;
}

// n bytes from from to to, each CR turned into LF; without a branch per
// byte, so that the compiler does it a vector at a time.
void crtolf(char *to, const char *from, size_t n) {
    for (size_t i = 0; i < n; i++)
        to[i] = from[i] == '\r' ? '\n' : from[i];
}

} // namespace

int datopen(datreader &r, const char *path) {
    datstate &st = r.state();
    if (st.f.isopen()) return -1;
    unsigned char hdr[dathdrlen];
    if (readeropen(st.f, path, "DAT", hdr, sizeof hdr, r.msgs) != 0) return -1;
    if (!pagealloc(st.cache, datmaxpage)) {
        readernomemory(r.msgs);
        readerreset(st);
        return -1;
    }
    st.count = get32le(hdr);
    return 0;
}

int datclose(datreader &r) {
    return readerclose(r.state());
}

int dathead(datreader &r) {
    const datstate &st = r.state();
    if (!st.f.isopen()) return -1;
    putmsg("《DATヘッダー情報》\n");
    putmsgf("   DATファイル名: %s\n", dispname(st.f.path.c_str()).c_str());
    putmsgf("   DATページ総数: %lu\n", static_cast<unsigned long>(st.count));
    putmsg("\n");
    return 0;
}

int datpage(datreader &r, uint32_t page) {
    datstate &st = r.state();
    return pageload(st.f, st.cache, page, st.count, datdirpos(page), datmaxpage);
}

int datstored(datreader &r, uint32_t page, uint32_t offset, std::string_view &out, bool *marks) {
    const datstate &st = r.state();
    if (!st.f.isopen() || datpage(r, page) != 0) return -1;
    const uint32_t len = st.cache.len;
    if (offset >= len) return -1;
    // The whole entry, however long: a page holds at most 32000 bytes. It
    // ends at the empty line (its first CR kept) or with the page.
    const char *data = st.cache.data.data();
    const char *from = data + offset;
    bool m = false;
    out = {from, static_cast<size_t>(entryend(from, data + len, m) - from)};
    if (marks) *marks = m;
    return 0;
}

void storedtext(std::string_view stored, std::string &out) {
    out.assign(stored);
    crtolf(out.data(), out.data(), out.size());
}

int dattext(datreader &r, uint32_t page, uint32_t offset, std::string &out) {
    std::string_view stored;
    if (datstored(r, page, offset, stored) != 0) return -1;
    storedtext(stored, out);
    return 0;
}

uint32_t datentryend(const datreader &r, uint32_t offset) {
    const datstate &st = r.state();
    if (!st.f.isopen() || !st.cache.loaded || offset >= st.cache.len) return 0;
    const char *data = st.cache.data.data();
    bool marks = false;
    return static_cast<uint32_t>(entryend(data + offset, data + st.cache.len, marks) - data);
}

int datdump(datreader &r, uint32_t first, uint32_t last) {
    const datstate &st = r.state();
    if (!st.f.isopen()) return -1;
    // Wide counting, so that a last page of 0xFFFFFFFF cannot wrap around.
    for (uint64_t p = first; p <= last; p++) {
        const auto page = static_cast<uint32_t>(p);
        if (datpage(r, page) != 0) return -1;
        putmsg("《DATページダンプ》\n");
        putmsgf("DATページ番号: %ld\n", static_cast<long>(page));
        putmsgf("  DATページ長: %ld\n", static_cast<long>(st.cache.len));
        putmsg("\n");
        puttext(datpagetext(r));
        kputc('\n');
    }
    return 0;
}

const char *datpagetext(datreader &r) {
    datstate &st = r.state();
    if (!st.f.isopen() || !st.cache.loaded) return nullptr;
    // Converted in a copy, so that the cached page stays as stored; room
    // for the copy is made when first asked for.
    st.shown.resize(size_t(datmaxpage) + 1);
    const char *data = st.cache.data.data();
    uint32_t n = st.cache.len;
    const auto lineend = [](char c) { return c == '\r' || c == '\n'; };
    while (n >= 2 && lineend(data[n - 1]) && lineend(data[n - 2]))
        n--;
    crtolf(st.shown.data(), data, n);
    st.shown[n] = '\0';
    return st.shown.data();
}

char *datgetpage(datreader &r) {
    datstate &st = r.state();
    return st.f.isopen() ? st.cache.data.data() : nullptr;
}
const char *datgetpage(const datreader &r) {
    const datstate &st = r.state();
    return st.f.isopen() ? st.cache.data.data() : nullptr;
}
uint32_t datgetlen(const datreader &r) {
    const datstate &st = r.state();
    return st.f.isopen() && st.cache.loaded ? st.cache.len : 0;
}
uint32_t datgetcount(const datreader &r) {
    const datstate &st = r.state();
    return st.f.isopen() ? st.count : 0;
}
bool datisopen(const datreader &r) {
    return r.state().f.isopen();
}
