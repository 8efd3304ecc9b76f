// IDX writer: the leaf level from the entries, the inner levels by the tree
// rule, then the element-number table, behind the 72-byte header.
#include "files/idxwrite.h"

#include <cstring>

#include "files/idxformat.h"

std::string idxbuild(const std::vector<idxentry> &entries, const idxgeom &g) {
    idxlayout l;
    l.keysize = g.keysize;
    l.itemsize = g.itemsize ? g.itemsize : g.keysize + 8;
    l.pageitems = g.pageitems;
    uint64_t pagesize = g.pagesize ? g.pagesize : uint64_t(l.pageitems) * l.itemsize;
    if (l.itemsize > 0xFFFF || pagesize > 0xFFFF) return {};
    l.pagesize = static_cast<uint32_t>(pagesize);
    l.hdrsize = g.hdrsize < idxhdrlen ? uint32_t(idxhdrlen) : g.hdrsize;
    int nlevels = idxtree(idxleafpages(entries.size(), l.pageitems), l.pageitems, l.levelpages);
    if (nlevels < 0) return {};
    l.nlevels = static_cast<uint32_t>(nlevels);
    if (!idxlayoutok(l)) return {};

    uint64_t npages = 0;
    for (int i = 0; i < nlevels; i++)
        npages += l.levelpages[i];
    uint64_t lsttab = l.hdrsize + npages * l.pagesize;
    uint64_t nums = 0;
    for (const auto &e : entries)
        nums += e.nums.size();
    if (lsttab + 4 * nums > UINT32_MAX) return {};
    l.lsttab = static_cast<uint32_t>(lsttab);

    std::string out(lsttab + 4 * nums, '\0');
    auto *file = reinterpret_cast<unsigned char *>(out.data());
    std::memset(file + l.hdrsize, idxemptybyte, npages * l.pagesize);

    // Leaf level and the element-number table, in entry order.
    int leaf = nlevels - 1;
    unsigned char *leafpage = file + idxlevelpos(l, leaf);
    unsigned char *list = file + lsttab;
    uint32_t offset = 0;
    for (size_t k = 0; k < entries.size(); k++) {
        const auto &e = entries[k];
        unsigned char *page = leafpage + (k / l.pageitems) * l.pagesize;
        uint32_t count = static_cast<uint32_t>(e.nums.size());
        idxputitem(idxslot(page, l, uint32_t(k % l.pageitems)), l, e.key, offset, count);
        for (uint32_t v : e.nums) {
            put32le(list, v);
            list += 4;
        }
        offset += 4 * count;
    }

    // Inner levels by the tree rule, over the pages in memory.
    idxinner(l, file);

    idxheader h{};
    h.hdrsize = l.hdrsize;
    h.lsttab = l.lsttab;
    h.npages = static_cast<uint32_t>(npages);
    h.pagesize = l.pagesize;
    h.pageitems = l.pageitems;
    h.itemsize = l.itemsize;
    h.keysize = l.keysize;
    h.nlevels = l.nlevels;
    for (int i = 0; i < idxmaxlevels; i++)
        h.levelpages[i] = l.levelpages[i];
    idxputhdr(file, h);
    return out;
}
