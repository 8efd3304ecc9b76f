// Wildcard patterns over a reading index and its suffix index: the rule on
// a stored key, the start of each path, and the walk through the open index
// with the reader's prefix enumeration (a scan is the enumeration of the
// empty prefix).
#include "files/keypattern.h"

#include <algorithm>
#include <cstring>

#include "files/idx.h"
#include "files/idxformat.h"

namespace {

// Pairs of bytes in the opposite order: the suffix index's reversal, which
// is its own inverse on an even length.
std::string unpair(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t n = s.size() & ~size_t(1); n >= 2; n -= 2)
        out.append(s.substr(n - 2, 2));
    return out;
}

size_t charsof(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); n++)
        i += sjislead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    return n;
}

} // namespace

std::string keyreading(std::string_view key, uint32_t keysize, keyorder o) {
    if (o == keyorder::forward) return std::string(key);
    if (keymaycut(key.size(), keysize, o)) return unpair(key);
    // A whole reading of odd length: its first byte went last.
    if (key.size() % 2) return key.back() + unpair(key.substr(0, key.size() - 1));
    return unpair(key);
}

patresult patkey(const pattern &p, std::string_view key, uint32_t keysize, keyorder o) {
    const bool cut = keymaycut(key.size(), keysize, o);
    const std::string r = keyreading(key, keysize, o);
    if (!cut) return p.match(r) ? patyes : patno;
    return o == keyorder::forward ? p.matchhead(r) : p.matchtail(r);
}

patpath patchoose(const pattern &p, bool suffixindex) {
    const size_t pre = charsof(p.prefix()), suf = suffixindex ? charsof(p.suffix()) : 0;
    if (pre > 0 && pre >= suf) return patpath::prefix;
    if (suf > 0) return patpath::suffix;
    return patpath::scan;
}

std::string patstart(const pattern &p, patpath path, uint32_t keysize) {
    if (path == patpath::prefix) return p.prefix().substr(0, keysize > 0 ? keysize - 1 : 0);
    if (path == patpath::suffix) {
        // The reading's pairs are counted from its end.
        const std::string &s = p.suffix();
        return unpair(std::string_view(s).substr(s.size() % 2)).substr(0, keysize);
    }
    return "";
}

int patwalk(idxreader &ix, const pattern &p, patpath path, const patreader &reading,
            std::vector<patfound> &out) {
    const idxheader *h = idxgethdr(ix);
    if (!h) return -1;
    const uint32_t keysize = idxlayoutof(*h).keysize;
    const keyorder o = path == patpath::suffix ? keyorder::reversed : keyorder::forward;
    const std::string start = patstart(p, path, keysize);
    const size_t first = out.size();
    const char *found = nullptr;
    numlist list;
    std::string r;
    for (int next = 0; idxprefix(ix, start.c_str(), next, found, list) == 0; next = 1) {
        const std::string_view key(found, strnlen(found, keysize));
        const patresult v = patkey(p, key, keysize, o);
        if (v == patno) continue;
        if (o == keyorder::forward) {
            if (v == patmaybe && reading(list, r) == 0 && !p.match(r)) continue;
            out.push_back({std::string(key), std::move(list)});
            continue;
        }
        // The suffix index: the item's key in the reading index is the
        // reading as far as the field holds it.
        if (!keymaycut(key.size(), keysize, o)) {
            out.push_back({keyreading(key, keysize, o).substr(0, keysize), std::move(list)});
        } else if (reading(list, r) == 0) {
            if (v == patmaybe && !p.match(r)) continue;
            out.push_back({r.substr(0, keysize), std::move(list)});
        } else {
            out.push_back({keyreading(key, keysize, o), std::move(list)});
        }
    }
    if (o == keyorder::reversed) {
        // ustrncmp's order: bytes unsigned, as std::string compares them.
        std::stable_sort(out.begin() + std::ptrdiff_t(first), out.end(),
                         [](const patfound &a, const patfound &b) {
                             if (a.key != b.key) return a.key < b.key;
                             return a.list < b.list;
                         });
    }
    return 0;
}
