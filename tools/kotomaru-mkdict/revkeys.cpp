// Suffix-match index from a forward index: leaf keys reversed and sorted
// as the external sort orders -f's work lines, inner levels by the tree
// rule, header and element-number table copied.
#include "revkeys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/idxformat.h"

namespace {

bool layoutof(const std::string &f, idxlayout &l) {
    if (f.size() < idxhdrlen) return false;
    auto *p = reinterpret_cast<const unsigned char *>(f.data());
    uint32_t raw[idxhdrlen / 4];
    for (size_t i = 0; i < idxhdrlen / 4; i++)
        raw[i] = get32le(p + 4 * i);
    idxheader h;
    std::memcpy(&h, raw, sizeof raw);
    l = idxlayoutof(h);
    if (!idxlayoutok(l)) return false;
    return idxlevelpos(l, int(l.nlevels)) <= f.size() && l.lsttab <= f.size();
}

void puthex(std::string &out, const unsigned char *p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; i++) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
}

} // namespace

std::string revindex(const std::string &f, const std::vector<std::string> &fullrev) {
    idxlayout l;
    if (!layoutof(f, l)) return {};
    int leaf = int(l.nlevels) - 1;
    auto *src = reinterpret_cast<const unsigned char *>(f.data());

    // The work lines of -f: reversed reading, list offset and count in hex,
    // each item's fields kept beside its line.
    struct line {
        std::string text;
        std::string key;
        const unsigned char *slot;
    };
    std::vector<line> lines;
    for (uint32_t p = 0; p < l.levelpages[leaf]; p++) {
        const unsigned char *page = src + idxpagepos(l, leaf, p);
        for (uint32_t i = 0; i < l.pageitems; i++) {
            const unsigned char *slot = idxslot(page, l, i);
            if (idxisempty(slot)) break;
            if (lines.size() >= fullrev.size()) return {};
            const std::string &rev = fullrev[lines.size()];
            line ln;
            puthex(ln.text, reinterpret_cast<const unsigned char *>(rev.data()), rev.size());
            ln.text += ' ';
            puthex(ln.text, slot + l.keysize, 4);
            ln.text += ' ';
            puthex(ln.text, slot + l.keysize + 4, 4);
            ln.key = rev.substr(0, std::min<size_t>(rev.size(), l.keysize));
            ln.slot = slot;
            lines.push_back(std::move(ln));
        }
    }
    if (lines.size() != fullrev.size()) return {};
    std::stable_sort(lines.begin(), lines.end(),
                     [](const line &a, const line &b) { return a.text < b.text; });

    std::string out = f;
    auto *file = reinterpret_cast<unsigned char *>(out.data());
    unsigned char *leafpage = file + idxlevelpos(l, leaf);
    for (uint32_t p = 0; p < l.levelpages[leaf]; p++)
        idxfillempty(leafpage + uint64_t(p) * l.pagesize, l, 0);
    for (size_t k = 0; k < lines.size(); k++) {
        unsigned char *page = leafpage + (k / l.pageitems) * uint64_t(l.pagesize);
        unsigned char *slot = idxslot(page, l, uint32_t(k % l.pageitems));
        idxputitem(slot, l, lines[k].key, idxitemoffset(lines[k].slot, l),
                   idxitemcount(lines[k].slot, l));
        // The offset and count bytes exactly as they stood in the forward item.
        std::memcpy(slot + l.keysize, lines[k].slot + l.keysize, 8);
    }
    idxinner(l, file);
    return out;
}
