// IDX layout helpers shared by the reader, the writer and the suffix-index
// builder: geometry check, header bytes, tree rule, page positions, items.
#include "files/idxformat.h"

#include <cstring>
#include <vector>

// Holds the arithmetic of the page tree, with no state between calls and page buffers owned by the
// caller. A raw header is narrowed to a geometry, which idxlayoutok has to accept before the page
// and item helpers index by it. Building goes from the leaves up: idxtree sizes the levels,
// idxlevelpos places them, and idxinner fills each parent from children already stored, so the
// leaf level has to be complete first.
idxlayout idxlayoutof(const idxheader &h) {
    idxlayout l;
    l.hdrsize = h.hdrsize;
    l.lsttab = h.lsttab;
    l.pagesize = h.pagesize & 0xFFFFu;
    l.pageitems = h.pageitems;
    l.itemsize = h.itemsize & 0xFFFFu;
    l.keysize = h.keysize & 0xFFFFu;
    l.nlevels = h.nlevels;
    for (int i = 0; i < idxmaxlevels; i++)
        l.levelpages[i] = h.levelpages[i];
    return l;
}

bool idxlayoutok(const idxlayout &l) {
    if (l.nlevels < 1 || l.nlevels > uint32_t(idxmaxlevels)) return false;
    if (l.keysize < 1 || l.keysize > idxmaxkey) return false;
    if (l.itemsize < l.keysize + 8) return false;
    if (l.pageitems < 1) return false;
    // Widened because pageitems is a full 32-bit field: 2^30 items of 28 bytes would wrap to 0 in
    // 32 bits and pass.
    return uint64_t(l.pageitems) * l.itemsize <= l.pagesize;
}

void idxputhdr(unsigned char *out, const idxheader &h) {
    const uint32_t w[18] = {h.hdrsize,       h.reserved1,     h.lsttab,        h.reserved3,
                            h.reserved4,     h.reserved5,     h.npages,        h.pagesize,
                            h.pageitems,     h.itemsize,      h.keysize,       h.nlevels,
                            h.levelpages[0], h.levelpages[1], h.levelpages[2], h.levelpages[3],
                            h.levelpages[4], h.levelpages[5]};
    for (int i = 0; i < 18; i++)
        put32le(out + 4 * i, w[i]);
}

uint64_t idxleafpages(uint64_t nkeys, uint32_t pageitems) {
    if (pageitems == 0 || nkeys == 0) return 1;
    return (nkeys + pageitems - 1) / pageitems;
}

int idxtree(uint64_t leafpages, uint32_t pageitems, uint32_t levelpages[idxmaxlevels]) {
    for (int i = 0; i < idxmaxlevels; i++)
        levelpages[i] = 0;
    if (leafpages == 0) leafpages = 1;
    // Counts from the leaf up; the loop is bounded by the six levels.
    uint64_t up[idxmaxlevels];
    int n = 0;
    uint64_t pages = leafpages;
    for (;;) {
        if (n == idxmaxlevels || pages > UINT32_MAX) return -1;
        up[n++] = pages;
        if (pages == 1) break;
        // With 0 the division below would be by zero, and with 1 the count would stay the same
        // until the levels run out.
        if (pageitems < 2) return -1;
        pages = (pages + pageitems - 1) / pageitems;
    }
    // 1000 leaf pages of 10 items give 1000, 100, 10, 1 in up, stored reversed as 1, 10, 100,
    // 1000.
    for (int i = 0; i < n; i++)
        levelpages[i] = static_cast<uint32_t>(up[n - 1 - i]);
    return n;
}

uint64_t idxlevelpos(const idxlayout &l, int level) {
    uint64_t pages = 0;
    for (int i = 0; i < level && i < idxmaxlevels; i++)
        pages += l.levelpages[i];
    return uint64_t(l.hdrsize) + uint64_t(l.pagesize) * pages;
}

void idxputitem(unsigned char *slot, const idxlayout &l, std::string_view key, uint32_t offset,
                uint32_t count) {
    size_t n = key.size() < l.keysize ? key.size() : l.keysize;
    std::memcpy(slot, key.data(), n);
    // Clears the offset and count bytes too, so it has to come before they are stored.
    std::memset(slot + n, 0, l.itemsize - n);
    put32le(slot + l.keysize, offset);
    put32le(slot + l.keysize + 4, count);
}

void idxfillempty(unsigned char *page, const idxlayout &l, uint32_t from) {
    // Without the clamp, start could pass pagesize and the unsigned length below would wrap.
    if (from >= l.pageitems) from = l.pageitems;
    size_t start = size_t(from) * l.itemsize;
    std::memset(page + start, idxemptybyte, l.pagesize - start);
}

int idxlastused(const unsigned char *page, const idxlayout &l) {
    for (uint32_t i = l.pageitems; i-- > 0;)
        if (!idxisempty(idxslot(page, l, i))) return static_cast<int>(i);
    return -1;
}

bool idxinner(const idxlayout &l, idxpages &io, unsigned char *page, unsigned char *child) {
    // Starts at the leaf's parent because each pass reads the level below it, which must be
    // written by then; a one-level tree starts at -1 and does nothing.
    for (int lv = static_cast<int>(l.nlevels) - 2; lv >= 0; lv--) {
        const uint64_t lvpos = idxlevelpos(l, lv), chpos = idxlevelpos(l, lv + 1);
        const uint32_t nchild = l.levelpages[lv + 1];
        // Runs on across the parent pages of a level, so each parent takes up where the one before
        // stopped.
        uint32_t c = 0; // the next child to read
        for (uint32_t p = 0; p < l.levelpages[lv]; p++) {
            io.nextpage();
            uint32_t n = 0;
            while (n < l.pageitems && c < nchild) {
                std::memset(child, idxemptybyte, l.pagesize);
                io.readpage(chpos + uint64_t(l.pagesize) * c, child);
                c++;
                const bool last = idxisempty(idxslot(child, l, l.pageitems - 1));
                const int i = idxlastused(child, l);
                // A child with no used slot gives its slot 0, whose 0xFF first byte makes the
                // parent's slot read as empty too.
                std::memcpy(idxslot(page, l, n++), idxslot(child, l, uint32_t(i < 0 ? 0 : i)),
                            l.itemsize);
                if (last) break;
            }
            idxfillempty(page, l, n);
            if (!io.writepage(lvpos + uint64_t(l.pagesize) * p, page)) return false;
        }
    }
    return true;
}

void idxinner(const idxlayout &l, unsigned char *file) {
    struct mempages final : idxpages {
        unsigned char *file;
        uint32_t pagesize;
        void readpage(uint64_t pos, unsigned char *buf) override {
            std::memcpy(buf, file + pos, pagesize);
        }
        bool writepage(uint64_t pos, const unsigned char *buf) override {
            std::memcpy(file + pos, buf, pagesize);
            return true;
        }
    } mem;
    mem.file = file;
    mem.pagesize = l.pagesize;
    std::vector<unsigned char> page(l.pagesize), child(l.pagesize);
    // The result can be dropped, as writepage above returns true every time.
    idxinner(l, mem, page.data(), child.data());
}
