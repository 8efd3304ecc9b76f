// LST reader: the list of headwords behind an index, read record by record
// (from the mapping of the file, or neighbouring records from its window),
// and the header lines of the -zh report. A file too short for the records
// its header counts is damaged: said at open, the records it holds read as
// ever.
//
// File layout (32-bit little-endian fields; details in lstformat.h):
// OFFSET   SIZE  DESCRIPTION
//      0     54  header: record count K at 42, the rest not read
// 54 * n     54  record n, n = 1..K: headword (42), kanji page (4, signed),
//                page (4), offset (4)
#include "files/lst.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "base/numlist.h"
#include "files/lstformat.h"
#include "files/reader.h"
#include "text/codes.h"
#include "text/output.h"

struct lststate {
    dictfile f;
    uint32_t count = 0; // K
};

template class readerof<lststate>;

namespace {

// Reads one record from the current position; a short read is the end.
int readrec(lststate &st, lstrec &out) {
    lstrec r;
    if (st.f.file.read(r.raw, lstrecsize) != lstrecsize) return -1;
    out = r;
    return 0;
}

} // namespace

std::string_view lstheadword(const lstrec &r) {
    const char *p = reinterpret_cast<const char *>(r.raw);
    return {p, strnlen(p, lstheadsize)};
}

int32_t lstkanjipage(const lstrec &r) {
    return static_cast<int32_t>(get32le(r.raw + lstokanji));
}

textpos lstrawpos(const lstrec &r) {
    return {get32le(r.raw + lstopage), get32le(r.raw + lstooffset)};
}

textpos lstpos(const lstrec &r) {
    const int32_t kanji = lstkanjipage(r);
    if (kanji == -1) return lstrawpos(r);
    return {static_cast<uint32_t>(kanji), 0};
}

int lstopen(lstreader &r, const char *path) {
    lststate &st = r.state();
    if (st.f.isopen()) return -1;
    unsigned char hdr[lsthdrlen];
    if (readeropen(st.f, path, "LST", hdr, sizeof hdr, r.msgs, r.mapnow) != 0) return -1;
    st.count = get32le(hdr + lstocount);
    readerholds(st.f, lstrecpos(st.count) + lstrecsize);
    return 0;
}

int lstclose(lstreader &r) {
    return readerclose(r.state());
}

int lsthead(lstreader &r) {
    const lststate &st = r.state();
    if (!st.f.isopen()) return -1;
    putmsg("《LSTヘッダー情報》\n");
    putmsgf("   LSTファイル名: %s\n", dispname(st.f.path.c_str()).c_str());
    putmsgf("   LSTデータ件数: %lu\n", static_cast<unsigned long>(st.count));
    putmsg("\n");
    return 0;
}

int lstread(lstreader &r, uint32_t n, lstrec &out) {
    lststate &st = r.state();
    if (!st.f.isopen()) return -1;
    if (n == 0 || n > st.count) return -1;
    lstrec rec;
    if (!readerrec(st.f, lstrecpos(n), rec.raw, lstrecsize)) return -1;
    out = rec;
    return 0;
}

int lstnext(lstreader &r, int flag, lstrec &out) {
    lststate &st = r.state();
    if (!st.f.isopen()) return -1;
    if (flag == 0 && !st.f.file.seek(lstrecpos(1))) return -1;
    return readrec(st, out);
}

long lstblock(lstreader &r, uint32_t first, uint32_t n, lstrec *out) {
    static_assert(sizeof(lstrec) == lstrecsize);
    lststate &st = r.state();
    if (!st.f.isopen() || first == 0) return -1;
    if (!st.f.file.seek(lstrecpos(first))) return -1;
    const long got = st.f.file.read(out, size_t(n) * lstrecsize);
    return got < 0 ? -1 : got / lstrecsize;
}

uint64_t lstroom(const lstreader &r) {
    const lststate &st = r.state();
    if (!st.f.isopen()) return anylength;
    return std::min<uint64_t>(st.count, lstrecords(st.f.size));
}

bool lstisopen(const lstreader &r) {
    return r.state().f.isopen();
}

uint64_t lstroomof(const char *path) {
    rofile f;
    unsigned char hdr[lsthdrlen];
    if (!f.open(path) || f.size() < 0) return anylength;
    // A file too short for its header holds no record.
    if (!f.readat(0, hdr, sizeof hdr)) return 0;
    return std::min<uint64_t>(get32le(hdr + lstocount), lstrecords(uint64_t(f.size())));
}
