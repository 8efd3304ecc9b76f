// The spelling index's rules: the forms of a headword line, which of them
// are filed, and the IDX file of the gathered keys (idxbuild, the shared
// writer and tree rule).
#include "files/spelling.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "files/lstformat.h"
#include "text/searchkey.h"

namespace {

// The characters that frame and part the forms: 【 】 ・, and the external
// characters the disc writes for them (F4AE F4AF F4B3).
constexpr bool isopen(unsigned char c1, unsigned char c2) {
    return (c1 == 0x81 && c2 == 0x79) || (c1 == 0xF4 && c2 == 0xAE);
}
constexpr bool isclose(unsigned char c1, unsigned char c2) {
    return (c1 == 0x81 && c2 == 0x7A) || (c1 == 0xF4 && c2 == 0xAF);
}
constexpr bool isdot(unsigned char c1, unsigned char c2) {
    return (c1 == 0x81 && c2 == 0x45) || (c1 == 0xF4 && c2 == 0xB3);
}

constexpr bool islead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// What a first byte can begin, worked out from the tests above, so that the
// walks below look at most bytes once: the end of a line, a two-byte
// character, one of the brackets or ・, a kana.
enum : unsigned char { cend = 1, clead = 2, cframe = 4, ckana = 8 };
struct classes {
    unsigned char of[256];
    constexpr classes() : of() {
        for (int c = 0; c < 256; c++) {
            const auto c1 = static_cast<unsigned char>(c);
            unsigned char v = c == 0 || c == '\n' || c == '\r' ? cend : 0;
            if (islead(c1)) v |= clead;
            for (int t = 0; t < 256; t++) {
                const auto c2 = static_cast<unsigned char>(t);
                if (isopen(c1, c2) || isclose(c1, c2) || isdot(c1, c2)) v |= cframe;
                if (kanachar(c1, c2)) v |= ckana;
            }
            of[c] = v;
        }
    }
};
constexpr classes cls;

// What one walk over a headword line finds: the text in its brackets (to
// the line's end when unclosed), or the whole line when it has no opening
// bracket; whether a closing bracket was met; whether that text holds a ・,
// and anything but kana (a single byte, or a two-byte character that
// kanachar refuses). The line ends at its first line end or NUL. One walk,
// as the build runs it over every headword.
struct frame {
    std::string_view all;
    bool closed = false, dotted = false, other = false;
    size_t end = 0; // where the walk stopped: the line's end unless closed
};

frame scan(std::string_view line) {
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const size_t n = line.size();
    frame f;
    size_t from = 0, i = 0;
    bool open = false, other = false, dotted = false;
    // A reading, as most lines begin with one: kana. (A byte below 0x40
    // ends the line or follows no lead: no character has it second.)
    for (; i + 1 < n && p[i] == 0x82 && p[i + 1] >= 0x40; i += 2)
        other |= !kanachar(p[i], p[i + 1]);
    while (i + 1 < n) {
        const unsigned char c1 = p[i], c2 = p[i + 1], k = cls.of[c1];
        // A lead before the line's end or a NUL stands alone.
        if (c2 < 0x40 && (k & clead)) {
            other = true;
            i++;
            continue;
        }
        // The common characters first: a kanji (whose lead begins no kana
        // nor bracket), a kana.
        if (k == clead) {
            other = true;
            i += 2;
            continue;
        }
        if (c1 == 0x82) {
            other |= !kanachar(c1, c2);
            i += 2;
            continue;
        }
        if (k & (cend | cframe)) {
            if (k & cend) break;
            if (!open && isopen(c1, c2)) {
                // What the line held so far (the reading) is no form.
                open = true;
                from = i += 2;
                other = dotted = false;
                continue;
            }
            if (open && isclose(c1, c2)) {
                f.closed = true;
                break;
            }
            if (isdot(c1, c2)) dotted = true;
        }
        // Without a branch of its own: a character of one byte, or of two
        // that is no kana, is something other.
        const bool lead = k & clead;
        other |= !(lead && (k & ckana) && kanachar(c1, c2));
        i += lead ? 2 : 1;
    }
    // A last byte alone is a character of one byte.
    if (i + 1 == n && !(cls.of[p[i]] & cend) && !f.closed) {
        other = true;
        i++;
    }
    f.all = line.substr(from, i - from);
    f.other = other;
    f.dotted = dotted;
    f.end = i;
    return f;
}

bool cutframe(const frame &f) {
    return !f.closed && f.end + 4 >= size_t(lstheadsize);
}

// Each form of a line, fn(form, filed): the framed text itself and, when
// it holds a ・, each part between them; filed tells whether the form holds
// anything but kana.
template <class F> void eachform(const frame &f, F fn) {
    const std::string_view all = f.all;
    if (all.empty()) return;
    fn(all, f.other);
    if (!f.dotted) return;
    // Another walk, for the few lines whose forms are parted.
    const auto *p = reinterpret_cast<const unsigned char *>(all.data());
    const size_t n = all.size();
    size_t from = 0;
    bool other = false;
    for (size_t i = 0; i <= n;) {
        const bool two = i + 1 < n && islead(p[i]);
        if (i == n || (two && isdot(p[i], p[i + 1]))) {
            if (i > from) fn(all.substr(from, i - from), other);
            from = i + 2;
            other = false;
            i += 2;
            continue;
        }
        if (!two || !kanachar(p[i], p[i + 1])) other = true;
        i += two ? 2 : 1;
    }
}

// Key fields as big-endian words, so that an item compares with integer
// compares: a key holds no NUL and is padded with NUL, which is below every
// byte of a key, so the padded fields in byte order are the keys in the
// order of ustrncmp (a key that is a prefix of another first). These are
// the build's own values, never a file's fields.
uint64_t loadbe(const unsigned char *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}
void storebe(unsigned char *p, uint64_t v) {
    if (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

} // namespace

bool spellcut(std::string_view head) {
    return cutframe(scan(head));
}

void spellforms(std::string_view line, std::vector<std::string_view> &out) {
    out.clear();
    eachform(scan(line), [&](std::string_view f, bool) { out.push_back(f); });
}

bool spellfiled(std::string_view form) {
    // The form framed as a line of its own: the text of a line without
    // brackets is the line.
    frame f = scan(form);
    return f.all.size() == form.size() ? f.other : true;
}

bool spellmatch(std::string_view line, std::string_view term, bool prefix) {
    bool found = false;
    eachform(scan(line), [&](std::string_view f, bool) {
        if (prefix ? f.starts_with(term) : f == term) found = true;
    });
    return found;
}

bool spellkeys::addhead(std::string_view head, uint32_t n, textpos at) {
    const frame f = scan(head);
    if (cutframe(f)) return false;
    setat(n, at);
    addforms(f.all, f.dotted, f.other, n);
    return true;
}

void spellkeys::add(std::string_view line, uint32_t n, textpos at) {
    const frame f = scan(line);
    setat(n, at);
    addforms(f.all, f.dotted, f.other, n);
}

void spellkeys::setat(uint32_t n, textpos at) {
    lastat_ = uint64_t(at.page) << 32 | at.offset;
    if (sink_) return;
    if (n >= at_.size()) at_.resize(size_t(n) + 1);
    at_[n] = lastat_;
}

void spellkeys::addforms(std::string_view all, bool dotted, bool other, uint32_t n) {
    frame fr;
    fr.all = all;
    fr.dotted = dotted;
    fr.other = other;
    const size_t first = items_.size();
    const size_t keysize = std::min<size_t>(g_.keysize, idxmaxkey);
    eachform(fr, [&](std::string_view f, bool filed) {
        // A key beginning with the byte of an empty slot would end its page
        // (no character of the text begins with it: damaged data).
        if (!filed || static_cast<unsigned char>(f[0]) == idxemptybyte) return;
        unsigned char key[24] = {};
        std::memcpy(key, f.data(), std::min(f.size(), keysize));
        const item it{loadbe(key), loadbe(key + 8), (loadbe(key + 16) & ~uint64_t(UINT32_MAX)) | n};
        // Two forms of one record with one key (a whole 【】 and its first
        // part, cut alike) are one key of that record.
        for (size_t i = first; i < items_.size(); i++)
            if (items_[i].a == it.a && items_[i].b == it.b && items_[i].c == it.c) return;
        items_.push_back(it);
    });
    if (!sink_) return;
    for (size_t i = first; i < items_.size(); i++)
        sink_(items_[i], lastat_);
    items_.resize(first);
}

namespace {

using item = spellkeys::item;

// Byte d (0 to 23) of an item's key and record, big-endian: what the order
// compares.
unsigned byteat(const item &x, int d) {
    const uint64_t w = d < 8 ? x.a : d < 16 ? x.b : x.c;
    return unsigned(w >> (56 - 8 * (d % 8))) & 0xFF;
}

bool itemless(const item &x, const item &y) {
    return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.c < y.c;
}

// Orders items whose first d bytes are equal: in place by byte d, each item
// swapped straight into its part (256 parts keep the places being filled in
// the cache), then each part that is not small by the next byte; a small
// part is sorted whole.
void order(item *v, size_t n, int d) {
    if (n < 256 || d == 24) {
        std::sort(v, v + n, itemless);
        return;
    }
    size_t at[257], next[256] = {};
    for (size_t i = 0; i < n; i++)
        next[byteat(v[i], d)]++;
    at[0] = 0;
    for (int b = 0; b < 256; b++) {
        at[b + 1] = at[b] + next[b];
        next[b] = at[b];
    }
    for (unsigned b = 0; b < 256; b++) {
        while (next[b] < at[b + 1]) {
            item &x = v[next[b]];
            const unsigned c = byteat(x, d);
            if (c == b)
                next[b]++;
            else
                std::swap(x, v[next[c]++]);
        }
    }
    for (int b = 0; b < 256; b++)
        if (at[b + 1] - at[b] > 1) order(v + at[b], at[b + 1] - at[b], d + 1);
}

} // namespace

void spellitemto(const spellkeys::item &it, uint64_t at, unsigned char out[spellitemsize]) {
    storebe(out, it.a);
    storebe(out + 8, it.b);
    storebe(out + 16, it.c);
    storebe(out + 24, at);
}

spellkeys::item spellitemof(const unsigned char in[spellitemsize], uint64_t &at) {
    at = loadbe(in + 24);
    return {loadbe(in), loadbe(in + 8), loadbe(in + 16)};
}

bool spellgroups::put(const spellkeys::item &it, uint64_t at) {
    const auto rec = static_cast<uint32_t>(it.c);
    if (!any_ || it.a != key_.a || it.b != key_.b || it.c >> 32 != key_.c >> 32) {
        if (any_ && !flush()) return false;
        any_ = true;
        key_ = it;
        nums_.clear();
        at_.clear();
    } else {
        // Another record under the key of the last one kept.
        for (size_t m = 0; m < nums_.size(); m++)
            if (nums_[m] == rec || at_[m] == at) return true;
    }
    nums_.push_back(rec);
    at_.push_back(at);
    return true;
}

bool spellgroups::finish() {
    return !any_ || flush();
}

bool spellgroups::flush() {
    unsigned char key[24];
    storebe(key, key_.a);
    storebe(key + 8, key_.b);
    storebe(key + 16, key_.c);
    // The field as it is: the writer pads a key with NUL as it stands.
    return fn_(std::string_view(reinterpret_cast<const char *>(key), keysize_), nums_);
}

bool spellkeys::build(idxout &out) {
    // By key, then by record.
    order(items_.data(), items_.size(), 0);
    // The keys counted (the writer wants the counts first), then written.
    const size_t keysize = std::min<size_t>(g_.keysize, idxmaxkey);
    auto each = [&](spellgroups &g) {
        for (const item &x : items_)
            if (!g.put(x, at_[static_cast<uint32_t>(x.c)])) return false;
        return g.finish();
    };
    uint64_t nkeys = 0, nnums = 0;
    spellgroups count(keysize, [&](std::string_view, const numlist &nums) {
        nkeys++;
        nnums += nums.size();
        return true;
    });
    each(count);
    idxwriter w(nkeys, nnums, g_, out);
    if (!w.ok()) return false;
    spellgroups filed(keysize, [&](std::string_view key, const numlist &nums) {
        return w.add(key, nums.data(), nums.size());
    });
    return each(filed) && w.finish();
}
