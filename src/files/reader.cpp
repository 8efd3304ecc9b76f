// The reader skeleton: opening with its messages, the reads that take a
// short file as damage, and the page cache.
#include "files/reader.h"

#include <new>

#include "base/byteorder.h"
#include "base/settings.h"
#include "text/codes.h"
#include "text/fail.h"
#include "text/output.h"

namespace {
msgsink &to(msgsink *msgs) {
    return msgs ? *msgs : printsink();
}
} // namespace

int readeropen(dictfile &f, const char *path, const char *kind, void *hdr, size_t hdrlen,
               msgsink *msgs, bool map) {
    if (!path) {
        to(msgs).failf("%s: %sファイルがありません\n", progname, kind);
        return -1;
    }
    if (!f.file.open(path, msgs)) {
        to(msgs).failf("%s: %sファイル %s がオープンできません\n", progname, kind,
                       dispname(path).c_str());
        return -1;
    }
    // Lookups read what they need through the file's windows, and map a
    // file they keep reading at random; a session maps what the budget of
    // mappings holds.
    if (!map || !f.file.map()) f.file.automap();
    const int64_t size = f.file.size();
    if (size < 0 || (hdrlen > 0 && !f.file.readrec(0, hdr, hdrlen)) || !f.file.seek(hdrlen)) {
        readerbadheader(kind, msgs);
        f = dictfile{};
        return -1;
    }
    try {
        f.path = path;
    } catch (const std::bad_alloc &) {
        readernomemory(msgs);
        f = dictfile{};
        return -1;
    }
    f.size = uint64_t(size);
    f.kind = kind;
    f.msgs = msgs;
    return 0;
}

void readerbadheader(const char *kind, msgsink *msgs) {
    to(msgs).failf("%s: %sファイルヘッダーが読めません\n", progname, kind);
}

void readernomemory(msgsink *msgs) {
    to(msgs).failf("%s: メモリーが足りません\n", progname);
}

void readerdamaged(dictfile &f) {
    if (f.damaged || !f.isopen()) return;
    f.damaged = true;
    readerbadheader(f.kind ? f.kind : "", f.msgs);
}

bool readerholds(dictfile &f, uint64_t end) {
    if (end <= f.size) return true;
    readerdamaged(f);
    return false;
}

void readerpages(dictfile &f, uint32_t count, uint64_t lastdir) {
    if (count == 0 || !readerholds(f, lastdir + 8)) return;
    // The writers put the pages in their order, so that one cut short
    // ends the file.
    unsigned char dir[8];
    if (readerrec(f, lastdir, dir, sizeof dir))
        readerholds(f, uint64_t(get32le(dir)) + get32le(dir + 4));
}

bool readerrec(dictfile &f, uint64_t offset, void *buf, size_t n, int stream) {
    if (f.file.readrec(offset, buf, n, stream)) return true;
    if (f.file.wasshort()) readerdamaged(f);
    return false;
}

const char *readerview(dictfile &f, uint64_t offset, size_t n, std::vector<char> &scratch,
                       int stream) {
    if (const char *p = f.file.view(offset, n, scratch, stream)) return p;
    if (f.file.wasshort()) readerdamaged(f);
    return nullptr;
}

int readerlist(dictfile &f, uint64_t start, uint32_t count, uint64_t maxcount, numlist &out) {
    out.clear();
    if (!f.isopen() || count > maxcount) return -1;
    const uint64_t bytes = uint64_t(count) * 4;
    if (start > f.size || bytes > f.size - start) {
        readerdamaged(f);
        return -1;
    }
    try {
        out.resize(count);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // Short lists come from the window or the mapping; a long one is read
    // straight in.
    if (!readerrec(f, start, out.data(), bytes)) {
        numlist().swap(out);
        return -1;
    }
    for (uint32_t &v : out)
        v = swap32(v);
    return 0;
}

bool pagealloc(pagecache &c, uint32_t maxlen) {
    try {
        // The extra byte holds the closing NUL: a maxlen of 65535 gives 65536 bytes, and the
        // longest page ends at index 65534.
        c.data.assign(size_t(maxlen) + 1, '\0');
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

int pageread(dictfile &f, pagecache &c, uint32_t p, uint32_t count, uint64_t dirpos,
             uint32_t maxlen, bool view) {
    if (!f.isopen()) return -1;
    // A page seen in the mapping is asked again, should the file have lost it.
    if (c.loaded && c.page == p && (c.at == c.data.data() || f.file.ismapped())) return 0;
    if (p == 0 || p > count) return -1;
    c.loaded = false;
    c.at = nullptr;
    c.len = 0;
    c.offset = 0;
    // Directory entries of neighbouring pages come from the file's window.
    unsigned char dir[8];
    if (!readerrec(f, dirpos, dir, sizeof dir)) return -1;
    const uint32_t offset = get32le(dir);
    const uint32_t length = get32le(dir + 4);
    if (length > maxlen || c.data.size() <= length) return -1;
    if (view && f.file.ismapped()) {
        c.at = readerview(f, offset, length, c.data);
        if (!c.at) return -1;
    }
    // A file found shorter than its mapping meanwhile (the mapping given up)
    // served the view from a window, which a later read takes over: the
    // page then goes into its own buffer.
    if (!c.at || !f.file.ismapped()) {
        if (!f.file.readat(offset, c.data.data(), length)) {
            if (f.file.wasshort()) readerdamaged(f);
            return -1;
        }
        c.data[length] = '\0';
        c.at = c.data.data();
    }
    c.page = p;
    c.offset = offset;
    c.len = length;
    c.loaded = true;
    return 0;
}
