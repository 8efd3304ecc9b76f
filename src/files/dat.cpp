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

#include <cstring>
#include <string>

#include "base/byteorder.h"
#include "files/datformat.h"
#include "files/reader.h"
#include "text/output.h"
#include "text/utf8.h"

std::string entrybuf;

namespace {

struct datstate {
    dictfile f;
    uint32_t count = 0; // N
    pagecache cache;
    std::string shown; // the loaded page as datpagetext gives it
};
datstate st;

} // namespace

int datopen(const char *path) {
    if (st.f.isopen()) return -1;
    unsigned char hdr[dathdrlen];
    if (readeropen(st.f, path, "DAT", hdr, sizeof hdr) != 0) return -1;
    if (!pagealloc(st.cache, datmaxpage)) {
        readernomemory();
        readerreset(st);
        return -1;
    }
    st.count = get32le(hdr);
    return 0;
}

int datclose() {
    return readerclose(st);
}

int dathead() {
    if (!st.f.isopen()) return -1;
    putmsg("《DATヘッダー情報》\n");
    putmsgf("   DATファイル名: %s\n", dispname(st.f.path.c_str()).c_str());
    putmsgf("   DATページ総数: %lu\n", static_cast<unsigned long>(st.count));
    putmsg("\n");
    return 0;
}

int datpage(uint32_t page) {
    return pageload(st.f, st.cache, page, st.count, datdirpos(page), datmaxpage);
}

int dattext(uint32_t page, uint32_t offset, std::string &out) {
    if (!st.f.isopen() || datpage(page) != 0) return -1;
    const uint32_t len = st.cache.len;
    if (offset >= len) return -1;
    // The whole entry is copied, however long: a page holds at most 32000
    // bytes. Line by line, each CR becoming LF; the copy ends at the empty
    // line (a CR that another CR follows) or with the page.
    const char *data = st.cache.data.data();
    const char *from = data + offset, *end = data + len;
    out.clear();
    for (;;) {
        const auto *cr = static_cast<const char *>(std::memchr(from, '\r', size_t(end - from)));
        if (!cr) {
            out.append(from, size_t(end - from));
            return 0;
        }
        out.append(from, size_t(cr - from));
        out.push_back('\n');
        from = cr + 1;
        if (from == end || *from == '\r') return 0;
    }
}

int datdump(uint32_t first, uint32_t last) {
    if (!st.f.isopen()) return -1;
    // Wide counting, so that a last page of 0xFFFFFFFF cannot wrap around.
    for (uint64_t p = first; p <= last; p++) {
        const auto page = static_cast<uint32_t>(p);
        if (datpage(page) != 0) return -1;
        putmsg("《DATページダンプ》\n");
        putmsgf("DATページ番号: %ld\n", static_cast<long>(page));
        putmsgf("  DATページ長: %ld\n", static_cast<long>(st.cache.len));
        putmsg("\n");
        puttext(datpagetext());
        kputc('\n');
    }
    return 0;
}

const char *datpagetext() {
    if (!st.f.isopen() || !st.cache.loaded) return nullptr;
    // Converted in a copy, so that the cached page stays as stored.
    st.shown.assign(st.cache.data.data(), st.cache.len);
    // Without a branch per byte, so that the compiler does it a vector at a time.
    for (char &c : st.shown)
        c = c == '\r' ? '\n' : c;
    while (st.shown.ends_with("\n\n"))
        st.shown.pop_back();
    return st.shown.c_str();
}

char *datgetpage() {
    return st.f.isopen() ? st.cache.data.data() : nullptr;
}
uint32_t datgetlen() {
    return st.f.isopen() && st.cache.loaded ? st.cache.len : 0;
}
uint32_t datgetcount() {
    return st.f.isopen() ? st.count : 0;
}
