// Reading an element-number list, bounded by what it can name and by the
// file it lies in.
#include "base/numlist.h"

#include <new>

#include "base/byteorder.h"
#include "base/fileio.h"

int readnumlist(rofile &f, uint64_t filesize, uint64_t start, uint32_t count, uint64_t maxcount,
                numlist &out) {
    out.clear();
    if (count > maxcount) return -1;
    uint64_t bytes = uint64_t(count) * 4;
    if (start > filesize || bytes > filesize - start) return -1;
    try {
        out.resize(count);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // Short lists come from the window; a long one is read straight in.
    if (!f.readrec(start, out.data(), bytes)) {
        numlist().swap(out);
        return -1;
    }
    for (uint32_t &v : out)
        v = swap32(v);
    return 0;
}
