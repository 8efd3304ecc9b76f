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

// The text from byte i up to the closing bracket (closing: whether one
// ends it) or the line's end, into f.
void scantext(std::string_view line, size_t i, bool closing, frame &f) {
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const size_t n = line.size(), from = i;
    while (i + 1 < n) {
        const unsigned char c1 = p[i], k = cls.of[c1];
        if (!(k & clead)) {
            if (k & cend) break;
            f.other = true;
            i++;
            continue;
        }
        const unsigned char c2 = p[i + 1];
        if (k & cframe) {
            if (closing && isclose(c1, c2)) {
                f.closed = true;
                break;
            }
            if (isdot(c1, c2)) f.dotted = true;
        }
        if (!(k & ckana) || !kanachar(c1, c2)) f.other = true;
        i += 2;
    }
    // A last byte alone is a character of one byte.
    if (i + 1 == n && !(cls.of[p[i]] & cend)) {
        f.other = true;
        i++;
    }
    f.all = line.substr(from, i - from);
    f.end = i;
}

frame scan(std::string_view line) {
    // First the opening bracket, stepping over whole characters; a reading
    // ahead of it is not looked at otherwise. A last byte alone opens
    // nothing.
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const size_t n = line.size();
    frame f;
    for (size_t i = 0; i + 1 < n;) {
        const unsigned char k = cls.of[p[i]];
        if (k & (cend | cframe)) {
            if (k & cend) break;
            if (isopen(p[i], p[i + 1])) {
                scantext(line, i + 2, true, f);
                return f;
            }
        }
        i += k & clead ? 2 : 1;
    }
    scantext(line, 0, false, f);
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

bool spellkeys::addhead(std::string_view head, uint32_t n) {
    const frame f = scan(head);
    if (cutframe(f)) return false;
    addforms(f.all, f.dotted, f.other, n);
    return true;
}

void spellkeys::add(std::string_view line, uint32_t n) {
    const frame f = scan(line);
    addforms(f.all, f.dotted, f.other, n);
}

void spellkeys::addforms(std::string_view all, bool dotted, bool other, uint32_t n) {
    frame fr;
    fr.all = all;
    fr.dotted = dotted;
    fr.other = other;
    const size_t first = items_.size();
    const size_t keysize = std::min<size_t>(g_.keysize, idxmaxkey);
    eachform(fr, [&](std::string_view f, bool filed) {
        if (!filed) return;
        unsigned char key[24] = {};
        std::memcpy(key, f.data(), std::min(f.size(), keysize));
        const item it{loadbe(key), loadbe(key + 8), (loadbe(key + 16) & ~uint64_t(UINT32_MAX)) | n};
        // Two forms of one record with one key (a whole 【】 and its first
        // part, cut alike) are one key of that record.
        for (size_t i = first; i < items_.size(); i++)
            if (items_[i].a == it.a && items_[i].b == it.b && items_[i].c == it.c) return;
        items_.push_back(it);
    });
}

namespace {

// Orders items in place by one byte of their first word (shift: where it
// lies), each item swapped straight into its part; at[0..256] receive the
// parts' bounds. 256 parts keep the places being filled in the cache.
void bytepart(spellkeys::item *v, size_t n, int shift, size_t at[257]) {
    size_t next[256] = {};
    for (size_t i = 0; i < n; i++)
        next[(v[i].a >> shift) & 0xFF]++;
    at[0] = 0;
    for (int b = 0; b < 256; b++) {
        at[b + 1] = at[b] + next[b];
        next[b] = at[b];
    }
    for (int b = 0; b < 256; b++) {
        while (next[b] < at[b + 1]) {
            spellkeys::item &x = v[next[b]];
            const size_t d = (x.a >> shift) & 0xFF;
            if (d == size_t(b))
                next[b]++;
            else
                std::swap(x, v[next[d]++]);
        }
    }
}

} // namespace

bool spellkeys::build(idxout &out) {
    // By key, then by record: placed by the first byte and within that by
    // the second, then each part sorted.
    auto less = [](const item &x, const item &y) {
        return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.c < y.c;
    };
    size_t at[257], at2[257];
    bytepart(items_.data(), items_.size(), 56, at);
    for (int b = 0; b < 256; b++) {
        item *part = items_.data() + at[b];
        bytepart(part, at[b + 1] - at[b], 48, at2);
        for (int c = 0; c < 256; c++)
            if (at2[c + 1] - at2[c] > 1) std::sort(part + at2[c], part + at2[c + 1], less);
    }

    // Each key once with its records, each record once: the same key as
    // the item before, and the same record.
    auto samekey = [](const item &x, const item &y) {
        return x.a == y.a && x.b == y.b && x.c >> 32 == y.c >> 32;
    };
    uint64_t nkeys = 0, nnums = 0;
    for (size_t i = 0; i < items_.size(); i++) {
        if (i > 0 && samekey(items_[i - 1], items_[i])) {
            if (items_[i - 1].c != items_[i].c) nnums++;
            continue;
        }
        nkeys++;
        nnums++;
    }
    idxwriter w(nkeys, nnums, g_, out);
    if (!w.ok()) return false;
    const size_t keysize = std::min<size_t>(g_.keysize, idxmaxkey);
    numlist nums;
    for (size_t i = 0; i < items_.size();) {
        unsigned char key[24];
        storebe(key, items_[i].a);
        storebe(key + 8, items_[i].b);
        storebe(key + 16, items_[i].c);
        nums.clear();
        size_t j = i;
        for (; j < items_.size() && samekey(items_[i], items_[j]); j++)
            if (j == i || items_[j - 1].c != items_[j].c) nums.push_back(uint32_t(items_[j].c));
        // The field as it is: the writer pads a key with NUL as it stands.
        if (!w.add(std::string_view(reinterpret_cast<const char *>(key), keysize), nums.data(),
                   nums.size()))
            return false;
        i = j;
    }
    return w.finish();
}
