// SLS writer: the header, one labelled item per entry, and the lists back to
// back in the element-number table (layout in slsformat.h).
#include "files/slswrite.h"

#include <algorithm>
#include <cassert>

#include "base/byteorder.h"
#include "files/slsformat.h"

// Builds the whole file image in one string: the sizes are totalled first, the string is made at
// its final length filled with NUL, and header, items and lists are then stored at computed
// positions. Label padding and unused words stay NUL.
std::string slsbuild(const std::vector<slsentry> &items, uint32_t labelsize, uint32_t auxsize) {
    const uint64_t itemsize = slsminitem(labelsize, auxsize);
    assert(itemsize <= slsmaxitem);
    const uint64_t count = items.size();
    const uint64_t table = slshdrlen + count * itemsize;
    uint64_t nums = 0;
    for (const slsentry &e : items)
        nums += e.nums.size();
    std::string out(table + nums * 4, '\0');
    auto at = [&](uint64_t pos) { return out.data() + pos; };

    put32le(at(4 * slswhdrsize), uint32_t(slshdrlen));
    put32le(at(4 * slswtable), uint32_t(table));
    put32le(at(4 * slswcount), uint32_t(count));
    put32le(at(4 * slswitemsize), uint32_t(itemsize));
    put32le(at(4 * slswlabelsize), labelsize);
    put32le(at(4 * slswauxsize), auxsize);

    // Offsets count from the table, not from the file start: with lists of 3 and 2 numbers, item 1
    // stores 0 and item 2 stores 12.
    uint64_t off = 0; // bytes into the table
    for (uint32_t n = 1; n <= count; n++) {
        const slsentry &e = items[n - 1];
        char *item = at(slsitempos(uint32_t(itemsize), n));
        // A longer label is cut to labelsize bytes; one that fills its field has no NUL inside it.
        std::copy_n(e.label.data(), std::min<size_t>(e.label.size(), labelsize), item);
        std::copy_n(e.aux.data(), std::min<size_t>(e.aux.size(), auxsize), item + labelsize);
        put32le(item + slslistoff(labelsize, auxsize), uint32_t(off));
        put32le(item + slslistlen(labelsize, auxsize), uint32_t(e.nums.size()));
        for (uint32_t v : e.nums) {
            put32le(at(table + off), v);
            off += 4;
        }
    }
    return out;
}
