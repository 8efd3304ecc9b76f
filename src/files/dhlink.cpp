// DHLINK reader: one multimedia-link table at a time, read one 16-byte
// record per request; nothing is read at opening. A table has no header:
// a record past its end is none (a link that names no file), but one cut
// short is damage, said at open.
//
// File layout (details in dhlinkformat.h):
// OFFSET             SIZE    DESCRIPTION
// 16 * (n - 1)          8    record n (from 1): base name, NUL-padded to 8
// 16 * (n - 1) + 8      8    not read
#include "files/dhlink.h"

#include <cstring>

#include "files/dhlinkformat.h"
#include "files/reader.h"

struct linkstate {
    dictfile f;
};

template class readerof<linkstate>;

int linkopen(linkreader &r, const char *path) {
    linkstate &st = r.state();
    if (st.f.isopen()) return -1;
    // Nothing is read at opening: the table has no header.
    if (readeropen(st.f, path, "DHLINK", nullptr, 0, r.msgs, r.mapnow) != 0) return -1;
    if (st.f.size % linkrecsize != 0) readerdamaged(st.f);
    return 0;
}

int linkclose(linkreader &r) {
    return readerclose(r.state());
}

bool linkisopen(const linkreader &r) {
    return r.state().f.isopen();
}

int linkread(linkreader &r, uint32_t n, unsigned char out[linkrecsize]) {
    linkstate &st = r.state();
    if (!st.f.isopen()) return -1;
    // Record 0 would lie before the start of the file.
    if (n == 0) return -1;
    unsigned char rec[linkrecsize];
    if (!st.f.file.readrec(linkrecpos(n), rec, sizeof rec)) return -1;
    std::memcpy(out, rec, sizeof rec);
    return 0;
}
