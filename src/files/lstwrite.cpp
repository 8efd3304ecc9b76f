// LST writer: the 54-byte header with the record count, then one 54-byte
// record per entry, the layout lst.cpp reads.
#include "files/lstwrite.h"

#include <algorithm>
#include <cstring>

#include "base/byteorder.h"
#include "files/lstformat.h"

namespace {
void putrecord(unsigned char *rec, const lstentry &e) {
    // A headword of 42 bytes fills the field without a NUL; longer ones are cut.
    std::memcpy(rec, e.head.data(), std::min<size_t>(e.head.size(), lstheadsize));
    put32le(rec + lstokanji, static_cast<uint32_t>(e.kanjipage));
    put32le(rec + lstopage, e.page);
    put32le(rec + lstooffset, e.offset);
}
} // namespace

std::string lsthead(uint32_t count) {
    std::string out(lsthdrlen, '\0');
    put32le(reinterpret_cast<unsigned char *>(out.data()) + lstocount, count);
    return out;
}

std::string lstrecord(const lstentry &e) {
    std::string out(lstrecsize, '\0');
    putrecord(reinterpret_cast<unsigned char *>(out.data()), e);
    return out;
}

std::string lstbuild(const std::vector<lstentry> &entries) {
    std::string out(lsthdrlen + size_t(lstrecsize) * entries.size(), '\0');
    auto *file = reinterpret_cast<unsigned char *>(out.data());
    put32le(file + lstocount, static_cast<uint32_t>(entries.size()));
    unsigned char *rec = file + lsthdrlen;
    for (const lstentry &e : entries) {
        putrecord(rec, e);
        rec += lstrecsize;
    }
    return out;
}
