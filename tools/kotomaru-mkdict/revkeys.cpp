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
#include "base/fileio.h"
#include "files/idxformat.h"

namespace {

// The leaf level from the sorted items, a page at a time; the slots and
// pages past the last item are empty.
class leafsink final : public recsink {
  public:
    leafsink(const idxlayout &l, wfile &out) : l_(l), out_(out), page_(l.pagesize, idxemptybyte) {}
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
    wfile &out_;
    std::vector<unsigned char> page_;
    uint32_t used_ = 0, p_ = 0;
    uint64_t items_ = 0;
    bool bad_ = false;
};

// The new file's pages as the tree rule reads and writes them.
class filepages final : public idxpages {
  public:
    filepages(const idxlayout &l, wfile &out) : l_(l), out_(out) {}
    void readpage(uint64_t pos, unsigned char *buf) override {
        if (out_.readat(pos, buf, l_.pagesize) != l_.pagesize) failed = true;
    }
    bool writepage(uint64_t pos, const unsigned char *buf) override {
        return out_.writeat(pos, buf, l_.pagesize);
    }
    bool failed = false;

  private:
    const idxlayout &l_;
    wfile &out_;
};

// The used items of the forward file's leaf level.
bool countitems(const idxlayout &l, rofile &fwd, uint64_t &n) {
    const int leaf = int(l.nlevels) - 1;
    std::vector<unsigned char> page(l.pagesize);
    n = 0;
    for (uint32_t p = 0; p < l.levelpages[leaf]; p++) {
        if (!fwd.readat(idxpagepos(l, leaf, p), page.data(), page.size())) return false;
        for (uint32_t i = 0; i < l.pageitems && !idxisempty(idxslot(page.data(), l, i)); i++)
            n++;
    }
    return true;
}

} // namespace

revwriter::revwriter(size_t budget, const std::string &runbase) : sort_(budget, runbase) {}

bool revwriter::add(std::string_view fullrev, const unsigned char offcount[8]) {
    key_.assign(fullrev);
    key_ += '\0';
    key_.append(reinterpret_cast<const char *>(offcount), 8);
    n_++;
    return sort_.add(key_.data(), key_.size());
}

bool revwriter::write(const std::string &fwdpath, wfile &out, bool *bad) {
    *bad = false;
    rofile fwd;
    unsigned char hdr[idxhdrlen];
    if (!fwd.open(fwdpath.c_str()) || !fwd.readat(0, hdr, sizeof hdr)) return false;
    uint32_t raw[idxhdrlen / 4];
    for (size_t i = 0; i < idxhdrlen / 4; i++)
        raw[i] = get32le(hdr + 4 * i);
    idxheader h;
    std::memcpy(&h, raw, sizeof raw);
    const idxlayout l = idxlayoutof(h);
    uint64_t items = 0;
    if (!idxlayoutok(l) || fwd.size() < 0 ||
        idxlevelpos(l, int(l.nlevels)) > uint64_t(fwd.size()) || l.lsttab > uint64_t(fwd.size()) ||
        !countitems(l, fwd, items) || items != n_) {
        *bad = true;
        return false;
    }
    // The header area as it stands, the leaf level, the table; the inner
    // levels last, from the leaf level up.
    std::vector<unsigned char> buf(65536);
    for (uint64_t at = 0; at < l.hdrsize;) {
        const size_t n = size_t(std::min<uint64_t>(buf.size(), l.hdrsize - at));
        if (!fwd.readat(at, buf.data(), n) || !out.writeat(at, buf.data(), n)) return false;
        at += n;
    }
    leafsink leaves(l, out);
    if (!sort_.sort() || !out.seek(idxlevelpos(l, int(l.nlevels) - 1))) return false;
    if (!sort_.drain(leaves) || !leaves.finish()) {
        *bad = leaves.bad();
        return false;
    }
    if (leaves.items() != n_) return !(*bad = true);
    if (!fwd.seek(l.lsttab) || !out.seek(l.lsttab)) return false;
    for (;;) {
        const long n = fwd.read(buf.data(), buf.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (!out.write(buf.data(), size_t(n))) return false;
    }
    filepages pages(l, out);
    std::vector<unsigned char> page(l.pagesize), child(l.pagesize);
    return out.flush() && idxinner(l, pages, page.data(), child.data()) && !pages.failed;
}
