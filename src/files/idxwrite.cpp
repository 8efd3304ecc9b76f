// IDX writer: the leaf level from the entries, the inner levels by the tree
// rule, then the element-number table, behind the 72-byte header.
#include "files/idxwrite.h"

#include <cstring>

#include "files/idxformat.h"

// Builds an IDX file front to back except for its header and inner pages. The idxwriter
// constructor fixes the whole layout from the announced counts and seeks to the leaf level; add
// then fills leaf slots and buffers element numbers, and finish pads the leaf level, climbs the
// inner levels and writes the header last. Leaf pages go through the output's running position,
// while the rest is placed by absolute offset. idxbuild drives the same sequence over idxmemout,
// which keeps the file in a string.
bool idxmemout::seek(uint64_t pos) {
    pos_ = pos;
    return true;
}

bool idxmemout::write(const void *p, size_t n) {
    if (!writeat(pos_, p, n)) return false;
    pos_ += n;
    return true;
}

bool idxmemout::writeat(uint64_t pos, const void *p, size_t n) {
    // Growing fills the gap with NUL, so the header and inner pages can be written after the
    // leaves that follow them.
    if (pos + n > bytes.size()) bytes.resize(pos + n);
    if (n) std::memcpy(bytes.data() + pos, p, n);
    return true;
}

bool idxmemout::readat(uint64_t pos, void *p, size_t n) {
    if (pos > bytes.size() || n > bytes.size() - pos) return false;
    if (n) std::memcpy(p, bytes.data() + pos, n);
    return true;
}

idxwriter::idxwriter(uint64_t nkeys, uint64_t nnums, const idxgeom &g, idxout &out)
    : out_(out), nkeys_(nkeys), nnums_(nnums) {
    l_.keysize = g.keysize;
    l_.itemsize = g.itemsize ? g.itemsize : g.keysize + 8;
    l_.pageitems = g.pageitems;
    uint64_t pagesize = g.pagesize ? g.pagesize : uint64_t(l_.pageitems) * l_.itemsize;
    // Both sizes must fit 16 bits because readers take just the low half of these header fields.
    if (l_.itemsize > 0xFFFF || pagesize > 0xFFFF) return;
    l_.pagesize = static_cast<uint32_t>(pagesize);
    l_.hdrsize = g.hdrsize < idxhdrlen ? uint32_t(idxhdrlen) : g.hdrsize;
    int nlevels = idxtree(idxleafpages(nkeys, l_.pageitems), l_.pageitems, l_.levelpages);
    if (nlevels < 0) return;
    l_.nlevels = static_cast<uint32_t>(nlevels);
    if (!idxlayoutok(l_)) return;

    for (int i = 0; i < nlevels; i++)
        npages_ += l_.levelpages[i];
    // With the default geometry, 1000 keys need 32 leaf pages and one root, so the table starts at
    // 72 + 33 * 896 = 29640.
    uint64_t lsttab = l_.hdrsize + npages_ * l_.pagesize;
    if (nnums > UINT32_MAX / 4 || lsttab + 4 * nnums > UINT32_MAX) return;
    l_.lsttab = static_cast<uint32_t>(lsttab);

    page_.assign(l_.pagesize, idxemptybyte);
    last_.reserve(size_t(l_.levelpages[nlevels - 1]) * (4 + l_.itemsize));
    ok_ = out_.seek(idxlevelpos(l_, nlevels - 1));
}

// The element numbers gathered in tab_ to their place in the table.
bool idxwriter::puttab() {
    if (tab_.empty()) return true;
    // nput_ already counts the numbers still buffered, so they are taken off: with 2048 added and
    // 1024 buffered, the piece lands 4096 bytes into the table.
    const uint64_t at = l_.lsttab + 4 * (nput_ - tab_.size() / 4);
    if (!out_.writeat(at, tab_.data(), tab_.size())) return ok_ = false;
    tab_.clear();
    return true;
}

// The page composed in page_, its empty slots filled, as the next leaf page.
bool idxwriter::putleaf() {
    idxfillempty(page_.data(), l_, used_);
    const int i = idxlastused(page_.data(), l_);
    unsigned char at[4];
    // UINT32_MAX marks a page without keys; slot 0 is still copied then, to keep the records in
    // last_ equally long.
    put32le(at, i < 0 ? UINT32_MAX : uint32_t(i));
    last_.insert(last_.end(), at, at + 4);
    const unsigned char *slot = idxslot(page_.data(), l_, uint32_t(i < 0 ? 0 : i));
    last_.insert(last_.end(), slot, slot + l_.itemsize);
    leaf_++;
    used_ = 0;
    if (out_.write(page_.data(), l_.pagesize)) return true;
    return ok_ = false;
}

// The leaf level in key order; the lists go to the table, whose place the
// counts fixed, a piece at a time.
bool idxwriter::add(std::string_view key, const uint32_t *nums, size_t count) {
    if (!ok_ || k_ >= nkeys_ || count > nnums_ - nput_) return false;
    // The offset is taken before the loop advances nput_, so it names the first number of this
    // list.
    idxputitem(idxslot(page_.data(), l_, used_), l_, key, uint32_t(4 * nput_), uint32_t(count));
    for (size_t i = 0; i < count; i++) {
        unsigned char b[4];
        put32le(b, nums[i]);
        tab_.insert(tab_.end(), b, b + 4);
        nput_++;
        if (tab_.size() >= tabchunk && !puttab()) return false;
    }
    k_++;
    if (++used_ == l_.pageitems) return putleaf();
    return true;
}

bool idxwriter::finish() {
    if (!ok_ || k_ != nkeys_ || nput_ != nnums_) return false;
    const int leaf = int(l_.nlevels) - 1;
    // Writes a partly filled last page, and for zero keys the one empty root page.
    while (leaf_ < l_.levelpages[leaf])
        if (!putleaf()) return false;
    if (!puttab()) return false;

    // Inner levels by the tree rule: a leaf page as it was kept, any other
    // child read back.
    struct pages final : idxpages {
        idxwriter &w;
        uint64_t leafpos;
        bool failed = false;
        explicit pages(idxwriter &wr)
            : w(wr), leafpos(idxlevelpos(wr.l_, int(wr.l_.nlevels) - 1)) {}
        void readpage(uint64_t pos, unsigned char *buf) override {
            if (pos >= leafpos) {
                const uint64_t p = (pos - leafpos) / w.l_.pagesize;
                const unsigned char *k = w.last_.data() + p * (4 + w.l_.itemsize);
                const uint32_t i = get32le(k);
                // The slot goes back at its own index, so idxinner can still tell a full child
                // from one that ends its parent page.
                if (i < w.l_.pageitems) std::memcpy(idxslot(buf, w.l_, i), k + 4, w.l_.itemsize);
            } else if (!w.out_.readat(pos, buf, w.l_.pagesize)) {
                // readpage returns nothing, so the failure is kept here and tested after idxinner.
                failed = true;
            }
        }
        bool writepage(uint64_t pos, const unsigned char *buf) override {
            return w.out_.writeat(pos, buf, w.l_.pagesize);
        }
    } io(*this);
    std::vector<unsigned char> page(l_.pagesize), child(l_.pagesize);
    if (!idxinner(l_, io, page.data(), child.data()) || io.failed) return ok_ = false;

    idxheader h{};
    h.hdrsize = l_.hdrsize;
    h.lsttab = l_.lsttab;
    h.npages = static_cast<uint32_t>(npages_);
    h.pagesize = l_.pagesize;
    h.pageitems = l_.pageitems;
    h.itemsize = l_.itemsize;
    h.keysize = l_.keysize;
    h.nlevels = l_.nlevels;
    for (int i = 0; i < idxmaxlevels; i++)
        h.levelpages[i] = l_.levelpages[i];
    std::vector<unsigned char> hdr(l_.hdrsize, 0);
    idxputhdr(hdr.data(), h);
    // Cleared even on success, so later calls to add or finish are refused.
    ok_ = false;
    return out_.writeat(0, hdr.data(), hdr.size());
}

std::string idxbuild(const std::vector<idxentry> &entries, const idxgeom &g) {
    uint64_t nums = 0;
    for (const auto &e : entries)
        nums += e.nums.size();
    idxmemout m;
    idxwriter w(entries.size(), nums, g, m);
    for (const auto &e : entries)
        if (!w.add(e.key, e.nums.data(), e.nums.size())) return {};
    if (!w.finish()) return {};
    // A member of a local is not moved implicitly; without std::move the whole file would be
    // copied.
    return std::move(m.bytes);
}
