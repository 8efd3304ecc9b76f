// Suffix-match index from a forward index: leaf keys reversed and sorted
// as the external sort orders -f's work lines, inner levels by the tree
// rule, header and element-number table copied.
#include "revkeys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "index/idxformat.h"

namespace {

bool layoutof(const std::string &f, idxlayout &l) {
    if (f.size() < idxhdrlen) return false;
    idxheader h;
    auto *p = reinterpret_cast<const unsigned char *>(f.data());
    uint32_t *w = &h.hdrsize;
    for (size_t i = 0; i < idxhdrlen / 4; i++)
        w[i] = get32le(p + 4 * i);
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

std::string fkanaread(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        auto l = static_cast<unsigned char>(text[i]);
        auto t = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
        if (l == 0 || l == '\n') break;
        if ((l == 0x81 && t == 0x79) || (l == 0xF4 && t == 0xAE)) break;
        if ((l == 0x81 && t == 0x5B) || (l == 0x82 && t >= 0x9F && t <= 0xF1) ||
            (l == 0x83 && t == 0x94)) {
            out += char(l);
            out += char(t);
        } else if (l == 0x83 && t >= 0x40 && t <= 0x93) {
            out += char(0x82);
            out += char(t + (t < 0x80 ? 0x5F : 0x5E));
        }
        if (t == 0) break;
    }
    return out;
}

bool fhasbracket(std::string_view head) {
    for (size_t i = 0; i + 1 < head.size() && head[i] != '\0'; i += 2) {
        auto l = static_cast<unsigned char>(head[i]);
        auto t = static_cast<unsigned char>(head[i + 1]);
        if ((l == 0x81 && t == 0x79) || (l == 0xF4 && t == 0xAE)) return true;
    }
    return false;
}

std::string frevchars(std::string_view text) {
    std::string out;
    size_t n = text.size();
    while (n >= 2) {
        out += text[n - 2];
        out += text[n - 1];
        n -= 2;
    }
    if (n == 1) out += text[0];
    return out;
}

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
    for (int lv = leaf - 1; lv >= 0; lv--) {
        unsigned char *level = file + idxlevelpos(l, lv);
        const unsigned char *child = file + idxlevelpos(l, lv + 1);
        for (uint32_t p = 0; p < l.levelpages[lv]; p++)
            idxfillempty(level + uint64_t(p) * l.pagesize, l, 0);
        for (uint32_t c = 0; c < l.levelpages[lv + 1]; c++) {
            const unsigned char *cp = child + uint64_t(c) * l.pagesize;
            int last = idxlastused(cp, l);
            if (last < 0) continue;
            unsigned char *page = level + uint64_t(c / l.pageitems) * l.pagesize;
            std::memcpy(idxslot(page, l, c % l.pageitems), idxslot(cp, l, uint32_t(last)),
                        l.itemsize);
        }
    }
    return out;
}
