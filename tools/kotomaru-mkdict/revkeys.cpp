// Suffix-match index from a forward index: leaf keys reversed and sorted
// as -f sorts its work lines (each the reversed reading, a NUL and the
// item's eight offset and count bytes: the order of its lines), the leaf
// level written page by page, inner levels by the tree rule, the header and
// the element-number table copied.
#include "revkeys.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byteorder.h"
#include "files/idxformat.h"

namespace {

// The leaf level from the sorted items, a page at a time; the slots and
// pages past the last item are empty.
class leafsink final : public recsink {
  public:
    leafsink(const idxlayout &l, idxout &out) : l_(l), out_(out), page_(l.pagesize, idxemptybyte) {}
    bool put(const unsigned char *p, size_t n) override {
        if (n < 9 || p_ >= l_.levelpages[l_.nlevels - 1]) return !(bad_ = true);
        unsigned char *slot = idxslot(page_.data(), l_, used_);
        idxputitem(slot, l_, std::string_view(reinterpret_cast<const char *>(p), n - 9), 0, 0);
        std::memcpy(slot + l_.keysize, p + n - 8, 8);
        items_++;
        return ++used_ < l_.pageitems || putpage();
    }
    bool finish() {
        while (p_ < l_.levelpages[l_.nlevels - 1])
            if (!putpage()) return false;
        return true;
    }
    bool bad() const { return bad_; }
    uint64_t items() const { return items_; }

  private:
    bool putpage() {
        idxfillempty(page_.data(), l_, used_);
        used_ = 0;
        p_++;
        return out_.write(page_.data(), l_.pagesize);
    }
    const idxlayout &l_;
    idxout &out_;
    std::vector<unsigned char> page_;
    uint32_t used_ = 0, p_ = 0;
    uint64_t items_ = 0;
    bool bad_ = false;
};

// The new file's pages as the tree rule reads and writes them.
class outpages final : public idxpages {
  public:
    outpages(const idxlayout &l, idxout &out) : l_(l), out_(out) {}
    void readpage(uint64_t pos, unsigned char *buf) override {
        if (!out_.readat(pos, buf, l_.pagesize)) failed = true;
    }
    bool writepage(uint64_t pos, const unsigned char *buf) override {
        return out_.writeat(pos, buf, l_.pagesize);
    }
    bool failed = false;

  private:
    const idxlayout &l_;
    idxout &out_;
};

// The layout of a whole index at the front of fwd; false when it is none.
bool layoutof(revsource &fwd, idxlayout &l) {
    unsigned char hdr[idxhdrlen];
    if (fwd.size() < int64_t(idxhdrlen) || !fwd.readat(0, hdr, sizeof hdr)) return false;
    uint32_t raw[idxhdrlen / 4];
    for (size_t i = 0; i < idxhdrlen / 4; i++)
        raw[i] = get32le(hdr + 4 * i);
    idxheader h;
    std::memcpy(&h, raw, sizeof raw);
    l = idxlayoutof(h);
    const auto size = uint64_t(fwd.size());
    return idxlayoutok(l) && idxlevelpos(l, int(l.nlevels)) <= size && l.lsttab <= size;
}

// Each used item of the forward file's leaf level, in order.
template <class fn> bool eachitem(const idxlayout &l, revsource &fwd, fn each) {
    const int leaf = int(l.nlevels) - 1;
    std::vector<unsigned char> page(l.pagesize);
    for (uint32_t p = 0; p < l.levelpages[leaf]; p++) {
        if (!fwd.readat(idxpagepos(l, leaf, p), page.data(), page.size())) return false;
        for (uint32_t i = 0; i < l.pageitems; i++) {
            const unsigned char *slot = idxslot(page.data(), l, i);
            if (idxisempty(slot)) break;
            if (!each(slot)) return false;
        }
    }
    return true;
}

// The bytes from..to of fwd to the same place of out.
bool copyrange(revsource &fwd, idxout &out, uint64_t from, uint64_t to) {
    std::vector<unsigned char> buf(65536);
    if (!out.seek(from)) return false;
    for (uint64_t at = from; at < to;) {
        const size_t n = size_t(std::min<uint64_t>(buf.size(), to - at));
        if (!fwd.readat(at, buf.data(), n) || !out.write(buf.data(), n)) return false;
        at += n;
    }
    return true;
}

class memsource final : public revsource {
  public:
    explicit memsource(const std::string &b) : b_(b) {}
    int64_t size() const override { return int64_t(b_.size()); }
    bool readat(uint64_t pos, void *p, size_t n) override {
        if (pos > b_.size() || n > b_.size() - pos) return false;
        std::memcpy(p, b_.data() + pos, n);
        return true;
    }

  private:
    const std::string &b_;
};

} // namespace

revwriter::revwriter(size_t budget, const std::string &runbase) : sort_(budget, runbase) {}

bool revwriter::add(std::string_view fullrev, const unsigned char offcount[8]) {
    key_.assign(fullrev);
    key_ += '\0';
    key_.append(reinterpret_cast<const char *>(offcount), 8);
    n_++;
    return sort_.add(key_.data(), key_.size());
}

bool revwriter::write(revsource &fwd, idxout &out, bool *bad) {
    *bad = false;
    idxlayout l;
    uint64_t items = 0;
    if (!layoutof(fwd, l) || !eachitem(l, fwd, [&](const unsigned char *) { return ++items; }) ||
        items != n_) {
        *bad = true;
        return false;
    }
    // The header area as it stands, the leaf level, the table; the inner
    // levels last, from the leaf level up.
    if (!copyrange(fwd, out, 0, l.hdrsize)) return false;
    leafsink leaves(l, out);
    if (!sort_.sort() || !out.seek(idxlevelpos(l, int(l.nlevels) - 1))) return false;
    if (!sort_.drain(leaves) || !leaves.finish()) {
        *bad = leaves.bad();
        return false;
    }
    if (leaves.items() != n_) return !(*bad = true);
    if (!copyrange(fwd, out, l.lsttab, uint64_t(fwd.size()))) return false;
    outpages pages(l, out);
    std::vector<unsigned char> page(l.pagesize), child(l.pagesize);
    return idxinner(l, pages, page.data(), child.data()) && !pages.failed;
}

std::string revindex(const std::string &forward, const std::vector<std::string> &fullrev) {
    memsource fwd(forward);
    idxlayout l;
    if (!layoutof(fwd, l)) return {};
    // Held in memory: a budget that the keys fit, so that nothing spills.
    size_t need = size_t(1) << 20;
    for (const std::string &r : fullrev)
        need += 2 * (r.size() + 64);
    revwriter w(need, "");
    size_t k = 0;
    const bool walked = eachitem(l, fwd, [&](const unsigned char *slot) {
        return k < fullrev.size() && w.add(fullrev[k++], slot + l.keysize);
    });
    if (!walked || k != fullrev.size()) return {};
    idxmemout out;
    bool bad = false;
    if (!w.write(fwd, out, &bad)) return {};
    return std::move(out.bytes);
}
