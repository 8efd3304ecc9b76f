// Sorting within a budget: the strings and a 16-byte entry for each share one
// store (strings from the front, entries from the back); a full store is
// sorted and written out as a run, and the runs are merged, as many at a
// time as the budget gives each a buffer for the longest string.
//
// Run file (a scratch file, "<runbase>.XXXXXX"), the strings in order:
// FIELD   SIZE  CONTENT
// length  4     n, least significant byte first
// bytes   n     the string
#include "commands/revsort.h"

#include <algorithm>
#include <cstring>

#include "base/byteorder.h"

namespace {

constexpr size_t minbudget = 1024;
// The longest string: a work-file line of the longest reading a text page
// can give (two digits for each of its bytes) fits.
constexpr size_t longest = 65536;

// Bytes from..from+7 of a string of n bytes as a big-endian number, zero past its end.
uint64_t wordat(const unsigned char *p, size_t n, size_t from) {
    uint64_t x = 0;
    for (size_t i = from; i < from + 8; i++)
        x = x << 8 | (i < n ? p[i] : 0u);
    return x;
}

int cmpbytes(const unsigned char *a, size_t an, const unsigned char *b, size_t bn) {
    const int c = std::memcmp(a, b, an < bn ? an : bn);
    if (c != 0) return c;
    return an < bn ? -1 : an > bn ? 1 : 0;
}

// Writes each string to a run file.
class runout final : public recsink {
  public:
    explicit runout(wfile &f) : f_(f) {}
    bool put(const unsigned char *p, size_t n) override {
        unsigned char len[4];
        put32le(len, uint32_t(n));
        return f_.write(len, 4) && f_.write(p, n);
    }

  private:
    wfile &f_;
};

} // namespace

// One run being merged: its file and its current string.
struct recsort::runin {
    explicit runin(size_t cap) : in(cap) {}
    rbuf in;
    const unsigned char *p = nullptr;
    size_t n = 0;
    // The next string; false at the end (or on a damaged run: in.failed()).
    bool next() {
        const unsigned char *len;
        if (!in.bytes(4, len)) return false;
        n = get32le(len);
        return in.bytes(n, p);
    }
};

recsort::recsort(size_t budget, std::string runbase, void (*poll)())
    : budget_(std::max(budget, minbudget)), runbase_(std::move(runbase)), poll_(poll) {
    iobuf_ = std::clamp<size_t>(budget_ / 16, 64, 256 * 1024);
    // The store keeps its entries aligned at its end.
    store_ = (budget_ - iobuf_) & ~(alignof(entry) - 1);
    maxlen_ = std::min(longest, store_ / 8);
}

// The store is had on the first string: untouched, its pages cost nothing.
void recsort::alloc() {
    if (!mem_) mem_ = std::make_unique_for_overwrite<unsigned char[]>(store_);
}

bool recsort::room(size_t n) const {
    return top_ + n + (nent_ + 1) * sizeof(entry) <= store_;
}

bool recsort::add(const void *p, size_t n) {
    if (failed_ || sorted_ || n > maxlen_) return !(failed_ = true);
    alloc();
    if (!room(n) && !spill()) return !(failed_ = true);
    const auto *s = static_cast<const unsigned char *>(p);
    if (n) std::memcpy(mem_.get() + top_, s, n);
    entry *e = reinterpret_cast<entry *>(mem_.get() + store_) - ++nent_;
    *e = {wordat(s, n, 0), wordat(s, n, 8), uint32_t(top_), uint32_t(n)};
    top_ += n;
    if (poll_ && (nent_ & 4095) == 0) poll_();
    return true;
}

namespace {

// The order of two entries. Equal first 16 bytes with either string no
// longer than that: the shorter one is the other's beginning.
struct entryless {
    const unsigned char *base;
    template <class E> bool operator()(const E &x, const E &y) const {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        if (x.len <= 16 || y.len <= 16) return x.len < y.len;
        return cmpbytes(base + x.off + 16, x.len - 16, base + y.off + 16, y.len - 16) < 0;
    }
};

// Bytes d..d+w-1 (w = 1 or 2, within the first 16) of an entry, as a number.
template <class E> unsigned digit(const E &e, int d, int w) {
    const uint64_t x = d < 8 ? e.a : e.b;
    const uint64_t y = d < 8 ? e.b : 0;
    const int sh = 8 * (d & 7);
    // The 16 bytes from byte d on, the first two of them at the top.
    const uint64_t top = sh ? x << sh | y >> (64 - sh) : x;
    return unsigned(top >> (64 - 8 * w));
}

// Sorts entries that agree in their first d bytes, in place: into buckets by
// the next byte (by the next two while there are many entries, so that the
// passes over a store larger than the cache are few), each bucket then by
// the byte after, and small buckets, or ties over all 16 bytes, by
// comparison.
template <class E>
void radixsort(E *e, size_t n, int d, const entryless &less, std::vector<uint32_t> &wide) {
    while (n > 32 && d < 16) {
        const int w = n > 65536 && d < 15 ? 2 : 1;
        const size_t nb = size_t(1) << (8 * w);
        size_t small[256];
        uint32_t *count = nullptr;
        size_t *count8 = nullptr;
        if (w == 2) {
            wide.assign(3 * nb, 0); // counts, starts, next
            count = wide.data();
        } else {
            std::fill(small, small + 256, 0);
            count8 = small;
        }
        auto cnt = [&](unsigned b) -> size_t { return w == 2 ? count[b] : count8[b]; };
        for (size_t i = 0; i < n; i++) {
            const unsigned b = digit(e[i], d, w);
            if (w == 2)
                count[b]++;
            else
                count8[b]++;
        }
        if (cnt(digit(e[0], d, w)) == n) {
            d += w; // one bucket: on to the next bytes
            continue;
        }
        std::vector<size_t> start(nb), next(nb);
        size_t at = 0;
        for (size_t b = 0; b < nb; b++) {
            start[b] = next[b] = at;
            at += cnt(unsigned(b));
        }
        // Each entry straight to its bucket: a cycle of swaps per bucket.
        for (size_t b = 0; b < nb; b++) {
            const size_t end = start[b] + cnt(unsigned(b));
            while (next[b] < end) {
                E x = e[next[b]];
                unsigned db;
                while ((db = digit(x, d, w)) != b)
                    std::swap(x, e[next[db]++]);
                e[next[b]++] = x;
            }
        }
        std::vector<std::pair<size_t, size_t>> buckets;
        for (size_t b = 0; b < nb; b++)
            if (cnt(unsigned(b)) > 1) buckets.emplace_back(start[b], cnt(unsigned(b)));
        for (const auto &[s0, c] : buckets)
            radixsort(e + s0, c, d + w, less, wide);
        return;
    }
    std::sort(e, e + n, less);
}

} // namespace

// The entries of the store in order.
void recsort::order() {
    entry *first = reinterpret_cast<entry *>(mem_.get() + store_) - nent_;
    std::vector<uint32_t> wide;
    radixsort(first, nent_, 0, entryless{mem_.get()}, wide);
}

// The store, in order, as a new run; the store is empty again.
bool recsort::spill() {
    order();
    auto run = std::make_unique<wfile>();
    if (!run->create(runbase_, iobuf_)) return false;
    runout out(*run);
    const entry *first = reinterpret_cast<const entry *>(mem_.get() + store_) - nent_;
    for (size_t i = 0; i < nent_; i++)
        if (!out.put(mem_.get() + first[i].off, first[i].len)) return false;
    if (!run->finish()) return false;
    runs_.push_back(std::move(run));
    spilled_++;
    top_ = nent_ = 0;
    if (poll_) poll_();
    return true;
}

size_t recsort::fanin() const {
    return std::max<size_t>(2, store_ / (maxlen_ + 4 + sizeof(runin) + sizeof(runin *)));
}

bool recsort::sort() {
    if (failed_) return false;
    if (sorted_) return true;
    if (runs_.empty()) {
        if (nent_ > 0) order();
        sorted_ = true;
        return true;
    }
    if (nent_ > 0 && !spill()) return !(failed_ = true);
    mem_.reset(); // the runs' buffers take its place
    while (runs_.size() > fanin())
        if (!mergepass()) return !(failed_ = true);
    sorted_ = true;
    return true;
}

bool recsort::mergepass() {
    const size_t k = fanin();
    std::vector<std::unique_ptr<wfile>> some;
    for (size_t i = 0; i < k; i++)
        some.push_back(std::move(runs_[i]));
    runs_.erase(runs_.begin(), runs_.begin() + ptrdiff_t(k));
    auto run = std::make_unique<wfile>();
    if (!run->create(runbase_, iobuf_)) return false;
    runout out(*run);
    if (!merge(some, out) || !run->finish()) return false;
    runs_.push_back(std::move(run));
    spilled_++;
    return true;
}

bool recsort::merge(std::vector<std::unique_ptr<wfile>> &runs, recsink &out) {
    const size_t k = runs.size();
    // The store is free: each run reads through an equal share of it.
    const size_t cap = store_ / k - sizeof(runin) - sizeof(runin *);
    std::vector<std::unique_ptr<runin>> in;
    std::vector<runin *> heap;
    in.reserve(k);
    heap.reserve(k);
    for (auto &r : runs) {
        in.push_back(std::make_unique<runin>(cap));
        runin &c = *in.back();
        if (!c.in.open(r->path().c_str())) return false;
        if (c.next())
            heap.push_back(&c);
        else if (c.in.failed())
            return false;
    }
    // A heap whose top holds the least string.
    auto greater = [](const runin *a, const runin *b) {
        return cmpbytes(a->p, a->n, b->p, b->n) > 0;
    };
    std::make_heap(heap.begin(), heap.end(), greater);
    uint64_t done = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), greater);
        runin *c = heap.back();
        if (!out.put(c->p, c->n)) return false;
        if (c->next())
            std::push_heap(heap.begin(), heap.end(), greater);
        else if (c->in.failed())
            return false;
        else
            heap.pop_back();
        if (poll_ && (++done & 4095) == 0) poll_();
    }
    return true;
}

bool recsort::drain(recsink &out) {
    if (failed_ || !sorted_) return false;
    if (!runs_.empty()) return merge(runs_, out);
    const entry *first = reinterpret_cast<const entry *>(mem_.get() + store_) - nent_;
    for (size_t i = 0; i < nent_; i++) {
        // The strings are met out of their order in the store: ask for one a
        // few steps ahead, so that it is at hand when its turn comes.
        if (i + 8 < nent_) __builtin_prefetch(mem_.get() + first[i + 8].off);
        if (!out.put(mem_.get() + first[i].off, first[i].len)) return false;
        if (poll_ && (i & 4095) == 4095) poll_();
    }
    return true;
}

// ---------------------------------------------------------------- rbuf

bool rbuf::open(const char *path) {
    if (!f_.open(path)) return false;
    buf_ = std::make_unique_for_overwrite<char[]>(cap_);
    return true;
}

bool rbuf::fill() {
    if (beg_ > 0) {
        std::memmove(buf_.get(), buf_.get() + beg_, end_ - beg_);
        end_ -= beg_;
        beg_ = 0;
    }
    if (end_ == cap_) {
        if (!grow_) return !(toolong_ = true);
        auto bigger = std::make_unique_for_overwrite<char[]>(cap_ * 2);
        std::memcpy(bigger.get(), buf_.get(), end_);
        buf_ = std::move(bigger);
        cap_ *= 2;
    }
    const long r = f_.read(buf_.get() + end_, cap_ - end_);
    if (r < 0) return !(failed_ = true);
    if (r == 0) eof_ = true;
    end_ += size_t(r);
    return true;
}

bool rbuf::line(std::string_view &view, bool &nl) {
    if (!buf_) return false;
    size_t scanned = beg_;
    for (;;) {
        const void *at = std::memchr(buf_.get() + scanned, '\n', end_ - scanned);
        if (at) {
            const size_t e = size_t(static_cast<const char *>(at) - buf_.get());
            view = std::string_view(buf_.get() + beg_, e - beg_);
            nl = true;
            consumed_ += e + 1 - beg_;
            beg_ = e + 1;
            return true;
        }
        if (eof_) {
            if (beg_ == end_) return false;
            view = std::string_view(buf_.get() + beg_, end_ - beg_);
            nl = false;
            consumed_ += end_ - beg_;
            beg_ = end_;
            return true;
        }
        const size_t seen = end_ - beg_;
        if (!fill()) return false;
        scanned = beg_ + seen;
    }
}

bool rbuf::bytes(size_t n, const unsigned char *&p) {
    if (!buf_) return false;
    while (end_ - beg_ < n) {
        if (eof_) {
            // A run that ends inside a string is damaged.
            if (end_ > beg_) failed_ = true;
            return false;
        }
        // A string longer than the buffer is a damaged run as well.
        if (!fill()) return !(failed_ = true);
    }
    p = reinterpret_cast<const unsigned char *>(buf_.get() + beg_);
    beg_ += n;
    consumed_ += n;
    return true;
}
