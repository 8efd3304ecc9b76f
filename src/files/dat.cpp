// DAT reader: page directory and page text, a one-page cache, the entry text
// at a text position, the header lines of -zh and the -zd page dump.
//
// File layout (32-bit little-endian fields; details in datformat.h):
// OFFSET             SIZE    DESCRIPTION
//      0                4    N, the number of pages
// 4 + 8 * (p - 1)       8    page p: file offset and length (at most 32000)
// anywhere         length    page p's data, Shift-JIS with CR line ends
//
// The directory entry of another page comes from the file's window (or its
// mapping), which holds the entries of its neighbours too, so a run over
// many pages does not read the directory for each; a session (which keeps
// its files), or a search that reads entries of many pages, holds the
// directory of a file too large to map, read whole once. An entry's text is
// read alone, a piece at a time until its end, or found in its page as the
// mapping shows it, so that a lookup reads little more than the text it
// shows; a pass over the pages reads each straight into the page buffer. A
// length above 32000 is refused before anything lands in the page buffer.
// A file too short for its directory or its last page is damaged (said at
// open), and so is one that another page runs past the end of (said when it
// is read).
#include "files/dat.h"

#include <algorithm>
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
    std::vector<char> entry; // an entry longer than a window, as read
    // The place of the page of the last entry read alone (placed 0: none).
    uint32_t placed = 0, pagepos = 0, pagelen = 0;
    // The whole directory as read once (dirread), for a session's lookups
    // in a file too large to map, or a search that reads the entries of
    // many pages: each then reads its entry alone.
    std::vector<unsigned char> dir;
    bool dirread = false;
    uint32_t dirreads = 0; // the directory entries read one at a time
};

template class readerof<datstate>;

namespace {

// An entry's text is read in pieces from this many bytes, through the
// window of its own (the directory's entries use the other): most entries
// are shorter, and those that follow one another share the window.
constexpr uint32_t entrypiece = 512;
constexpr int textstream = 1;
// The most of a directory a session holds (8 bytes a page: 131,072 pages,
// some 4 GB of text), and the entries read one at a time after which any
// reader holds it.
constexpr uint64_t dirmost = uint64_t(1) << 20;
constexpr uint32_t dirreadsmost = 32;

// The directory entry of page (1 to count) into dir: from the directory
// held, which a session reads whole at its first lookup (and any reader
// once it has read dirreadsmost entries), else through the file's window.
bool dirof(datreader &r, uint32_t page, unsigned char (&dir)[datdirlen]) {
    datstate &st = r.state();
    if (!st.dirread && (r.mapnow || ++st.dirreads > dirreadsmost)) {
        st.dirread = true;
        const uint64_t n = uint64_t(datdirlen) * st.count;
        if (n <= dirmost) {
            st.dir.resize(n);
            if (!readerrec(st.f, datdirpos(1), st.dir.data(), n)) st.dir.clear();
        }
    }
    if (!st.dir.empty()) {
        std::memcpy(dir, st.dir.data() + (datdirpos(page) - datdirpos(1)), datdirlen);
        return true;
    }
    return readerrec(st.f, datdirpos(page), dir, datdirlen);
}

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
    if (readeropen(st.f, path, "DAT", hdr, sizeof hdr, r.msgs, r.mapnow) != 0) return -1;
    if (!pagealloc(st.cache, datmaxpage)) {
        readernomemory(r.msgs);
        readerreset(st);
        return -1;
    }
    st.count = get32le(hdr);
    readerpages(st.f, st.count, datdirpos(st.count));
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
    datstate &st = r.state();
    if (!st.f.isopen()) return -1;
    const char *from = nullptr, *end = nullptr;
    bool m = false;
    if ((st.cache.loaded && st.cache.page == page) || st.f.file.ismapped()) {
        // The page itself: the one loaded, or the mapping's.
        if (pageload(st.f, st.cache, page, st.count, datdirpos(page), datmaxpage, true) != 0)
            return -1;
        if (offset >= st.cache.len) return -1;
        from = st.cache.at + offset;
        end = entryend(from, st.cache.at + st.cache.len, m);
    } else {
        // Only the entry's bytes: the page's place (that of the last entry
        // read, as a run of entries often shares it), then its text in
        // pieces that grow until the entry's end is among them.
        if (st.placed != page) {
            unsigned char dir[datdirlen];
            if (page == 0 || page > st.count || !dirof(r, page, dir)) return -1;
            st.placed = page;
            st.pagepos = get32le(dir + datooffset);
            st.pagelen = get32le(dir + datolength);
        }
        if (st.pagelen > datmaxpage || offset >= st.pagelen) return -1;
        const uint32_t avail = st.pagelen - offset;
        for (uint32_t n = std::min(avail, entrypiece);; n = std::min(avail, 4 * n)) {
            from = readerview(st.f, uint64_t(st.pagepos) + offset, n, st.entry, textstream);
            if (!from) return -1;
            end = entryend(from, from + n, m);
            if (end < from + n || n == avail) break;
        }
    }
    // The whole entry, however long: a page holds at most 32000 bytes. It
    // ends at the empty line (its first CR kept) or with the page.
    out = {from, static_cast<size_t>(end - from)};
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
    const char *data = st.cache.at;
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
    const char *data = st.cache.at;
    uint32_t n = st.cache.len;
    const auto lineend = [](char c) { return c == '\r' || c == '\n'; };
    while (n >= 2 && lineend(data[n - 1]) && lineend(data[n - 2]))
        n--;
    crtolf(st.shown.data(), data, n);
    st.shown[n] = '\0';
    return st.shown.data();
}

const char *datgetpage(const datreader &r) {
    const datstate &st = r.state();
    if (!st.f.isopen()) return nullptr;
    return st.cache.loaded ? st.cache.at : st.cache.data.data();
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
