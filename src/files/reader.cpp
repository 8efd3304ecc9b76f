// The reader skeleton: opening with its messages, and the page cache.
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
               msgsink *msgs) {
    if (!path) {
        to(msgs).failf("%s: %sファイルがありません\n", progname, kind);
        return -1;
    }
    if (!f.file.open(path, msgs)) {
        to(msgs).failf("%s: %sファイル %s がオープンできません\n", progname, kind,
                       dispname(path).c_str());
        return -1;
    }
    const int64_t size = f.file.size();
    if (size < 0 || (hdrlen > 0 && f.file.read(hdr, hdrlen) != static_cast<long>(hdrlen))) {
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
    return 0;
}

void readerbadheader(const char *kind, msgsink *msgs) {
    to(msgs).failf("%s: %sファイルヘッダーが読めません\n", progname, kind);
}

void readernomemory(msgsink *msgs) {
    to(msgs).failf("%s: メモリーが足りません\n", progname);
}

bool pagealloc(pagecache &c, uint32_t maxlen) {
    try {
        c.data.assign(size_t(maxlen) + 1, '\0');
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

int pageread(dictfile &f, pagecache &c, uint32_t p, uint32_t count, uint64_t dirpos,
             uint32_t maxlen) {
    if (!f.isopen()) return -1;
    if (c.loaded && c.page == p) return 0;
    if (p == 0 || p > count) return -1;
    c.loaded = false;
    c.len = 0;
    c.offset = 0;
    // Directory entries of neighbouring pages come from the file's window.
    unsigned char dir[8];
    if (!f.file.readrec(dirpos, dir, sizeof dir)) return -1;
    const uint32_t offset = get32le(dir);
    const uint32_t length = get32le(dir + 4);
    if (length > maxlen || c.data.size() <= length) return -1;
    if (!f.file.readat(offset, c.data.data(), length)) return -1;
    c.data[length] = '\0';
    c.page = p;
    c.offset = offset;
    c.len = length;
    c.loaded = true;
    return 0;
}
