// DHLINK reader: one multimedia-link table at a time, read one 16-byte
// record per request; nothing is read at opening.
//
// File layout (details in dhlinkformat.h):
// OFFSET             SIZE    DESCRIPTION
// 16 * (n - 1)          8    record n (from 1): base name, NUL-padded to 8
// 16 * (n - 1) + 8      8    not read
#include "data/dhlink.h"

#include <cstring>

#include "data/dhlinkformat.h"
#include "driver/settings.h"
#include "text/fileio.h"
#include "text/output.h"
#include "text/utf8.h"

namespace {

struct linkstate {
    rofile file;
};
linkstate st;

} // namespace

int linkopen(const char *path) {
    if (st.file.isopen()) return -1;
    // Nothing is read at opening: the table has no header.
    return openreader(st.file, path, "DHLINK", nullptr, 0);
}

int linkclose() {
    if (!st.file.isopen()) return -1;
    return st.file.close() != 0 ? -1 : 0;
}

int linkread(uint32_t n, unsigned char out[linkrecsize]) {
    if (!st.file.isopen()) return -1;
    // Record 0 would lie before the start of the file.
    if (n == 0) return -1;
    unsigned char rec[linkrecsize];
    if (!st.file.readat(linkrecpos(n), rec, sizeof rec)) return -1;
    std::memcpy(out, rec, sizeof rec);
    return 0;
}
