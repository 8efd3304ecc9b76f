// Sorting within a budget. The strings go into one store one after another,
// each behind its length, and are counted by their first bytes; to be
// sorted, each gets an entry (its first 16 bytes, place and length) written
// straight into the part of the store its first bytes fall in, then each
// part is sorted on its own, by the bytes in the entries wherever they
// decide. A full store is sorted and written out as a run, and the runs are
// merged, as many at a time as the budget gives each a buffer for the
// longest string.
//
// A stored string, and a run file ("<runbase>.XXXXXX") of them in order:
// FIELD   SIZE  CONTENT
// length  4     n, least significant byte first
// bytes   n     the string
#include "commands/revsort.h"

#include <algorithm>
#include <cstring>

#include "base/byteorder.h"

namespace {

constexpr size_t minbudget = 4096;
// Places in the store are 32-bit.
constexpr size_t maxbudget = size_t(1) << 31;
// The longest string: a work-file line of the longest reading a text page
// can give (two digits for each of its bytes) fits.
constexpr size_t longest = 65536;
// From a budget of 8 MiB the strings are counted by their first two bytes
// (65536 counts) and sorted two bytes at a time; below it, one byte.
constexpr size_t widebudget = size_t(8) << 20;

// Bytes from..from+7 of a string of n bytes as a big-endian number, zero past its end.
inline uint64_t wordat(const unsigned char *p, size_t n, size_t from) {
    unsigned char b[8];
    if (from + 8 <= n) {
        std::memcpy(b, p + from, 8);
    } else {
        std::memset(b, 0, 8);
        for (size_t i = from; i < n; i++)
            b[i - from] = p[i];
    }
    uint64_t x = 0;
    for (unsigned char c : b)
        x = x << 8 | c;
    return x;
}

int cmpbytes(const unsigned char *a, size_t an, const unsigned char *b, size_t bn) {
    const int c = std::memcmp(a, b, an < bn ? an : bn);
    if (c != 0) return c;
    return an < bn ? -1 : an > bn ? 1 : 0;
}

// The first w bytes (1 or 2) of a string of n bytes as one number, zero past its end.
unsigned headof(const unsigned char *p, size_t n, int w) {
    unsigned x = 0;
    for (int i = 0; i < w; i++)
        x = x << 8 | (size_t(i) < n ? p[i] : 0u);
    return x;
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
    : budget_(std::clamp(budget, minbudget, maxbudget)), runbase_(std::move(runbase)), poll_(poll) {
    iobuf_ = std::clamp<size_t>(budget_ / 16, 64, 256 * 1024);
    headw_ = budget_ >= widebudget ? 2 : 1;
    const size_t heads = size_t(1) << (8 * headw_);
    heads_ = std::make_unique<uint32_t[]>(heads);
    size_t counts = heads;
    // A large store is sorted two bytes at a time: 65536 counts and places.
    if (headw_ == 2) {
        wide_ = std::make_unique<uint32_t[]>(2 * 65536);
        counts += 2 * 65536;
    }
    // The entries are built at the store's end, aligned.
    store_ = (budget_ - iobuf_ - counts * sizeof(uint32_t)) & ~(alignof(entry) - 1);
    maxlen_ = std::min(longest, store_ / 8);
}

// The store is had on the first string: untouched, its pages cost nothing.
void recsort::alloc() {
    if (!mem_) mem_ = std::make_unique_for_overwrite<unsigned char[]>(store_);
}

// Room for one more string and, for the sort, an entry for every string.
bool recsort::room(size_t n) const {
    return top_ + 4 + n + (nent_ + 1) * sizeof(entry) <= store_;
}

bool recsort::add(const void *p, size_t n) {
    if (failed_ || sorted_ || n > maxlen_) return !(failed_ = true);
    alloc();
    if (!room(n) && !spill()) return !(failed_ = true);
    const auto *s = static_cast<const unsigned char *>(p);
    put32le(mem_.get() + top_, uint32_t(n));
    if (n) std::memcpy(mem_.get() + top_ + 4, s, n);
    top_ += 4 + n;
    nent_++;
    heads_[headof(s, n, headw_)]++;
    if (poll_ && (nent_ & 4095) == 0) poll_();
    return true;
}

namespace {

// The order of two entries as far as their 16 bytes tell it: those bytes,
// then the length, all lengths above 16 alike.
struct inlineless {
    template <class E> bool operator()(const E &x, const E &y) const {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        return std::min(x.len, 17u) < std::min(y.len, 17u);
    }
};

// Byte d (below 16) of an entry's 16 bytes.
template <class E> unsigned digit(const E &e, int d) {
    return unsigned((d < 8 ? e.a : e.b) >> (56 - 8 * (d & 7))) & 255u;
}

// Sorts entries that agree in their first d bytes by inlineless, in place:
// into 256 buckets by byte d, each bucket then by the next byte, and small
// buckets by comparison.
template <class E> void radixsort(E *e, size_t n, int d) {
    while (n > 32 && d < 16) {
        uint32_t count[256] = {}, start[256], next[256];
        for (size_t i = 0; i < n; i++)
            count[digit(e[i], d)]++;
        if (count[digit(e[0], d)] == n) {
            d++; // one bucket: on to the next byte
            continue;
        }
        uint32_t at = 0;
        for (int b = 0; b < 256; b++) {
            start[b] = next[b] = at;
            at += count[b];
        }
        // Each entry straight to its bucket: a cycle of swaps per bucket.
        for (unsigned b = 0; b < 256; b++) {
            const uint32_t end = start[b] + count[b];
            while (next[b] < end) {
                E x = e[next[b]];
                unsigned db;
                while ((db = digit(x, d)) != b)
                    std::swap(x, e[next[db]++]);
                e[next[b]++] = x;
            }
        }
        for (int b = 0; b < 256; b++)
            if (count[b] > 1) radixsort(e + start[b], count[b], d + 1);
        return;
    }
    std::sort(e, e + n, inlineless());
}

// Bytes d and d + 1 (d below 15) of an entry's 16 bytes as one number.
template <class E> unsigned digit2(const E &e, int d) {
    const uint64_t x = d < 8 ? e.a : e.b;
    if ((d & 7) != 7) return unsigned(x >> (48 - 8 * (d & 7))) & 0xFFFFu;
    return unsigned(x & 255u) << 8 | unsigned(e.b >> 56);
}

// The same sort two bytes at a time (a Shift-JIS character is one step),
// with 65536 counts and places (cnt zero on entry and left so); only the
// counts the entries use are visited.
template <class E> void radixsort2(E *e, size_t n, int d, uint32_t *cnt, uint32_t *pos) {
    while (n > 32 && d < 15) {
        // The values in use, in a list while they are few (as the characters
        // at one place of many readings are), else found among all 65536.
        constexpr size_t few = 512;
        uint16_t seen[few];
        size_t nseen = 0;
        for (size_t i = 0; i < n; i++) {
            const unsigned v = digit2(e[i], d);
            if (cnt[v]++ == 0 && nseen <= few) {
                if (nseen < few) seen[nseen] = uint16_t(v);
                nseen++;
            }
        }
        std::vector<uint16_t> many;
        const uint16_t *vals = seen;
        if (nseen > few) {
            for (unsigned v = 0; v < 65536; v++)
                if (cnt[v]) many.push_back(uint16_t(v));
            vals = many.data();
            nseen = many.size();
        } else {
            std::sort(seen, seen + nseen);
        }
        if (nseen == 1) {
            cnt[vals[0]] = 0;
            d += 2; // one bucket: on to the next two bytes
            continue;
        }
        uint32_t at = 0;
        for (size_t k = 0; k < nseen; k++) {
            pos[vals[k]] = at;
            at += cnt[vals[k]];
            cnt[vals[k]] = at; // where the bucket ends
        }
        for (size_t k = 0; k < nseen; k++) {
            const unsigned v = vals[k];
            while (pos[v] < cnt[v]) {
                E x = e[pos[v]];
                unsigned dv;
                while ((dv = digit2(x, d)) != v)
                    std::swap(x, e[pos[dv]++]);
                e[pos[v]++] = x;
            }
        }
        // The buckets' ends are kept where their places were, and the
        // counts cleared for the buckets' own sorts.
        for (size_t k = 0; k < nseen; k++) {
            pos[vals[k]] = cnt[vals[k]];
            cnt[vals[k]] = 0;
        }
        uint32_t fewends[few];
        std::vector<uint32_t> manyends(nseen > few ? nseen : 0);
        uint32_t *ends = nseen > few ? manyends.data() : fewends;
        for (size_t k = 0; k < nseen; k++)
            ends[k] = pos[vals[k]];
        uint32_t begin = 0;
        for (size_t k = 0; k < nseen; k++) {
            if (ends[k] - begin > 1) radixsort2(e + begin, ends[k] - begin, d + 2, cnt, pos);
            begin = ends[k];
        }
        return;
    }
    radixsort(e, n, d);
}

// Entries that agree in their first from + d bytes, in order: by the 16
// bytes from `from` on (loaded into the entries when from is above 0) and
// the length as far as those tell, then each run that agrees in all 16 and
// goes on, by the 16 after.
template <class E>
void ordergroup(E *e, size_t n, uint32_t from, int d, const unsigned char *base, uint32_t *cnt,
                uint32_t *pos) {
    if (from > 0) {
        // One pass of loads that do not wait for each other.
        for (size_t i = 0; i < n; i++) {
            const unsigned char *s = base + e[i].off + from;
            const size_t len = e[i].len - from;
            e[i].a = wordat(s, len, 0);
            e[i].b = wordat(s, len, 8);
            e[i].len -= from;
        }
    }
    if (cnt)
        radixsort2(e, n, d, cnt, pos);
    else
        radixsort(e, n, d);
    for (size_t i = 0; from > 0 && i < n; i++)
        e[i].len += from;
    // The runs that agree in all 16 bytes, their strings asked for a few
    // runs ahead so that each run's loads find them at hand.
    auto tied = [&](size_t k) {
        return e[k].len > from + 16 && ((k > 0 && e[k - 1].a == e[k].a && e[k - 1].b == e[k].b &&
                                         e[k - 1].len > from + 16) ||
                                        (k + 1 < n && e[k + 1].a == e[k].a &&
                                         e[k + 1].b == e[k].b && e[k + 1].len > from + 16));
    };
    size_t ahead = 0;
    for (size_t i = 0; i < n;) {
        for (; ahead < n && ahead < i + 64; ahead++)
            if (tied(ahead)) __builtin_prefetch(base + e[ahead].off + from + 16);
        size_t j = i + 1;
        if (e[i].len > from + 16)
            while (j < n && e[j].len > from + 16 && e[j].a == e[i].a && e[j].b == e[i].b)
                j++;
        if (j - i > 1) ordergroup(e + i, j - i, from + 16, 0, base, cnt, pos);
        i = j;
    }
}

} // namespace

recsort::entry *recsort::entries() {
    return reinterpret_cast<entry *>(mem_.get() + store_) - nent_;
}

// The store in order, in its entries: each string's entry is written where
// its part (by its first bytes) begins, the strings read one after another,
// then each part is sorted.
void recsort::order() {
    const size_t heads = size_t(1) << (8 * headw_);
    uint32_t at = 0;
    for (size_t h = 0; h < heads; h++) {
        const uint32_t c = heads_[h];
        heads_[h] = at;
        at += c;
    }
    entry *e = entries();
    const unsigned char *base = mem_.get();
    uint32_t *cnt = wide_ ? wide_.get() : nullptr, *pos = wide_ ? wide_.get() + 65536 : nullptr;
    for (size_t p = 0; p < top_;) {
        const uint32_t len = get32le(base + p);
        const unsigned char *s = base + p + 4;
        e[heads_[headof(s, len, headw_)]++] = {wordat(s, len, 0), wordat(s, len, 8),
                                               uint32_t(p + 4), len};
        p += 4 + size_t(len);
    }
    // Each count is now where its part ends.
    uint32_t begin = 0;
    for (size_t h = 0; h < heads; h++) {
        const uint32_t end = heads_[h];
        heads_[h] = 0;
        if (end - begin > 1) ordergroup(e + begin, end - begin, 0, headw_, base, cnt, pos);
        begin = end;
    }
}

// The store, in order, as a new run; the store is empty again.
bool recsort::spill() {
    order();
    auto run = std::make_unique<wfile>();
    if (!run->create(runbase_, iobuf_)) return false;
    // A stored string is already a run's record.
    const entry *e = entries();
    for (size_t i = 0; i < nent_; i++)
        if (!run->write(mem_.get() + e[i].off - 4, e[i].len + 4)) return false;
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
    if (nent_ == 0) return true;
    const entry *e = entries();
    for (size_t i = 0; i < nent_; i++) {
        // The strings are met out of their order in the store: ask for one a
        // few steps ahead, so that it is at hand when its turn comes.
        if (i + 8 < nent_) __builtin_prefetch(mem_.get() + e[i + 8].off);
        if (!out.put(mem_.get() + e[i].off, e[i].len)) return false;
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
