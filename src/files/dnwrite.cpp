// DN writer: the header, one item per list, and the lists back to back in
// the element-number table (layout in dnformat.h).
#include "files/dnwrite.h"

#include <cassert>

#include "base/byteorder.h"
#include "files/dnformat.h"

std::string dnbuild(const std::vector<numlist> &items, uint32_t itemsize) {
    assert(itemsize >= dnitemlen);
    const uint64_t count = items.size();
    const uint64_t table = dnhdrlen + count * itemsize;
    uint64_t nums = 0;
    for (const numlist &l : items)
        nums += l.size();
    std::string out(table + nums * 4, '\0');
    auto at = [&](uint64_t pos) { return out.data() + pos; };

    put32le(at(4 * dnwhdrsize), uint32_t(dnhdrlen));
    put32le(at(4 * dnwtable), uint32_t(table));
    put32le(at(4 * dnwcount), uint32_t(count));
    put32le(at(4 * dnwitemsize), itemsize);

    uint64_t off = 0; // bytes into the table
    for (uint32_t n = 1; n <= count; n++) {
        const numlist &l = items[n - 1];
        char *item = at(dnitempos(itemsize, n));
        put32le(item + dnolistoff, uint32_t(off));
        put32le(item + dnolistlen, uint32_t(l.size()));
        for (uint32_t v : l) {
            put32le(at(table + off), v);
            off += 4;
        }
    }
    return out;
}
