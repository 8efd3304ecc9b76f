// DAT reader: page directory and page text, a one-page cache, the entry text
// at a text position, the header lines of -zh and the -zd page dump.
//
// File layout (32-bit little-endian fields; details in datformat.h):
// OFFSET             SIZE    DESCRIPTION
//      0                4    N, the number of pages
// 4 + 8 * (p - 1)       8    page p: file offset and length (at most 32000)
// anywhere         length    page p's data, Shift-JIS with CR line ends
//
// The directory is not kept: every load of another page reads its entry
// again. A length above 32000 is refused before anything lands in the page
// buffer, and a page that runs past the end of the file fails as a short read.
#include "data/dat.h"

#include <new>
#include <string>
#include <vector>

#include "data/datformat.h"
#include "driver/settings.h"
#include "text/byteorder.h"
#include "text/fileio.h"
#include "text/output.h"
#include "text/utf8.h"

std::string entrybuf;

namespace {

struct datstate {
    rofile file;
    std::string path;
    uint32_t count = 0;        // N
    std::vector<char> pagebuf; // datmaxpage bytes of data and a NUL
    std::string shown;         // the loaded page as datpagetext gives it
    uint32_t len = 0;          // of the loaded page
    bool loaded = false;       // the one-page cache holds `page`
    uint32_t page = 0;
};
datstate st;

void forget() {
    std::string().swap(st.path);
    std::vector<char>().swap(st.pagebuf);
    std::string().swap(st.shown);
    st.count = 0;
    st.len = 0;
    st.loaded = false;
    st.page = 0;
}

} // namespace

int datopen(const char *path) {
    if (st.file.isopen()) return -1;
    unsigned char hdr[dathdrlen];
    if (openreader(st.file, path, "DAT", hdr, sizeof hdr) != 0) return -1;
    try {
        st.pagebuf.assign(datmaxpage + 1, '\0');
        st.path = path;
    } catch (const std::bad_alloc &) {
        putmsgf("%s: メモリーが足りません\n", progname);
        st.file.close();
        forget();
        return -1;
    }
    st.count = get32le(hdr);
    return 0;
}

int datclose() {
    if (!st.file.isopen()) return -1;
    if (st.file.close() != 0) return -1;
    forget();
    return 0;
}

int dathead() {
    if (!st.file.isopen()) return -1;
    putmsg("《DATヘッダー情報》\n");
    putmsgf("   DATファイル名: %s\n", dispname(st.path.c_str()).c_str());
    putmsgf("   DATページ総数: %lu\n", static_cast<unsigned long>(st.count));
    putmsg("\n");
    return 0;
}

int datpage(uint32_t page) {
    if (!st.file.isopen()) return -1;
    // The cache answers first, even for a page the range would refuse.
    if (st.loaded && st.page == page) return 0;
    if (page == 0 || page > st.count) return -1;
    st.loaded = false;
    st.len = 0;
    unsigned char dir[datdirlen];
    if (!st.file.readat(datdirpos(page), dir, sizeof dir)) return -1;
    const uint32_t offset = get32le(dir + datooffset);
    const uint32_t length = get32le(dir + datolength);
    if (length > datmaxpage) return -1;
    if (!st.file.readat(offset, st.pagebuf.data(), length)) return -1;
    st.pagebuf[length] = '\0';
    st.len = length;
    st.page = page;
    st.loaded = true;
    return 0;
}

int dattext(uint32_t page, uint32_t offset, std::string &out) {
    if (!st.file.isopen() || datpage(page) != 0) return -1;
    if (offset >= st.len) return -1;
    // The whole entry is copied, however long: a page holds at most 32000 bytes.
    const char *data = st.pagebuf.data();
    out.clear();
    for (uint32_t i = offset; i < st.len; i++) {
        if (data[i] != '\r') {
            out.push_back(data[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < st.len && data[i + 1] == '\r') break;
    }
    return 0;
}

int datdump(uint32_t first, uint32_t last) {
    if (!st.file.isopen()) return -1;
    // Wide counting, so that a last page of 0xFFFFFFFF cannot wrap around.
    for (uint64_t p = first; p <= last; p++) {
        const auto page = static_cast<uint32_t>(p);
        if (datpage(page) != 0) return -1;
        putmsg("《DATページダンプ》\n");
        putmsgf("DATページ番号: %ld\n", static_cast<long>(page));
        putmsgf("  DATページ長: %ld\n", static_cast<long>(st.len));
        putmsg("\n");
        puttext(datpagetext());
        kputc('\n');
    }
    return 0;
}

const char *datpagetext() {
    if (!st.file.isopen() || !st.loaded) return nullptr;
    // Converted in a copy, so that the cached page stays as stored.
    st.shown.assign(st.pagebuf.data(), st.len);
    for (char &c : st.shown)
        if (c == '\r') c = '\n';
    while (st.shown.ends_with("\n\n"))
        st.shown.pop_back();
    return st.shown.c_str();
}

char *datgetpage() {
    return st.file.isopen() ? st.pagebuf.data() : nullptr;
}
uint32_t datgetlen() {
    return st.file.isopen() && st.loaded ? st.len : 0;
}
uint32_t datgetcount() {
    return st.file.isopen() ? st.count : 0;
}
