// The JSON encoder: escaping, UTF-8 checking, and internal text converted
// with the UTF-8 output's table, substitutes and fallbacks.
#include "json/json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "text/output.h"
#include "text/runconv.h"
#include "text/utf8.h"
#include "text/vec16.h"

namespace {

// The length of the well-formed UTF-8 character at p (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0.
size_t utf8len(const unsigned char *p, const unsigned char *end) {
    const unsigned c = p[0];
    size_t n;
    unsigned lo = 0x80, hi = 0xBF; // range of the second byte
    if (c < 0x80)
        return 1;
    else if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else
        return 0;
    if (static_cast<size_t>(end - p) < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < n; i++)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return n;
}

bool plain(unsigned char c) {
    return c >= 0x20 && c != '"' && c != '\\';
}

// The escape of an ASCII byte that cannot stand in a string as it is (at
// most 6 bytes at to); its length.
size_t escapeto(char *to, unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    char e = 0;
    switch (c) {
    case '"':
    case '\\':
        e = static_cast<char>(c);
        break;
    case '\n':
        e = 'n';
        break;
    case '\t':
        e = 't';
        break;
    case '\r':
        e = 'r';
        break;
    case '\b':
        e = 'b';
        break;
    case '\f':
        e = 'f';
        break;
    default:
        std::memcpy(to, "\\u00", 4);
        to[4] = hex[c >> 4];
        to[5] = hex[c & 15];
        return 6;
    }
    to[0] = '\\';
    to[1] = e;
    return 2;
}

// UTF-8 that may be malformed as the inside of a JSON string at o (at most
// six bytes a byte): '"', '\\' and the control characters escaped, each
// byte that begins no well-formed character replaced by U+FFFD; where the
// output ends.
char *utf8to(char *o, const unsigned char *p, const unsigned char *end) {
    while (p < end) {
        // A run with nothing to escape or check is copied at once.
        const auto *q = p;
        while (q < end && *q < 0x80 && plain(*q))
            q++;
        std::memcpy(o, p, static_cast<size_t>(q - p));
        o += q - p;
        p = q;
        if (p == end) break;
        if (*p < 0x80) {
            o += escapeto(o, *p++);
            continue;
        }
        const size_t n = utf8len(p, end);
        if (n == 0) {
            // U+FFFD in place of a byte that begins no character.
            std::memcpy(o, "\xEF\xBF\xBD", 3);
            o += 3;
            p++;
            continue;
        }
        std::memcpy(o, p, n);
        o += n;
        p += n;
    }
    return o;
}

// How a conversion of internal text stopped.
enum class conv {
    more, // one step done: go on
    done, // at the end of the text, its NUL, or a lead byte without its second byte
    ext,  // at an external character (its lead and second byte lie before the end)
    full, // the output has passed its limit
};

// A pair the table has no plain form for: the fallback "[xxxx]", or a
// half-width katakana byte paired with an ASCII byte, which may need its
// escape.
char *oddpairto(char *o, const utf8entry &e, unsigned l, unsigned t) {
    if (!e.len) return o + utf8pair(static_cast<int>(l), static_cast<int>(t), o);
    std::memcpy(o, e.bytes, e.len - 1u);
    o += e.len - 1u;
    const auto c = static_cast<unsigned char>(e.bytes[e.len - 1]);
    if (plain(c)) {
        *o = static_cast<char>(c);
        return o + 1;
    }
    return o + escapeto(o, c);
}

// The most that one pair writes: a form of two characters, the second an
// escape; the word that holds a form is written whole.
constexpr ptrdiff_t pairmax = 9;
static_assert(pairmax >= sizeof(utf8entry));
// Output beyond a conversion's limit that one step may write: the ASCII
// copied before the pairs and a pair.
constexpr size_t convslack = 32;
static_assert(convslack >= 16 + pairmax);
static_assert(convslack <= jsonslack);

// One step of the conversion at p, which has 16 bytes readable from it:
// the plain ASCII of those 16 bytes copied at once, then the byte that
// stopped it (an escape, "[80]" for 0x80, or a run of pairs through the
// UTF-8 table while the output stays within limit). Pairs whose lead lies
// from stop up stop it (ext). With crlf every CR is taken for LF, alone or
// as a second byte, as the text of an entry is given with its CRs turned.
template <unsigned stop, bool crlf>
inline conv convstep(const unsigned char *&p, const unsigned char *end, char *&o,
                     const char *limit) {
    const u8x16 v = load16(p);
    std::memcpy(o, &v, sizeof v);
    // Signed, a byte from 0x80 up is below 0x20 too.
    const uint64_t m = lanebits((reinterpret_cast<s8x16>(v) < 0x20) | (v == '"') | (v == '\\'));
    if (!m) {
        p += 16;
        o += 16;
        return conv::more;
    }
    const auto k = static_cast<unsigned>(std::countr_zero(m));
    p += k;
    o += k;
    unsigned c = *p;
    if (c < 0x80) {
        if (c == 0) return conv::done;
        if (crlf && c == '\r') c = '\n';
        o += escapeto(o, static_cast<unsigned char>(c));
        p++;
        return conv::more;
    }
    if (c == 0x80) {
        std::memcpy(o, utf8byte80, sizeof utf8byte80 - 1);
        o += sizeof utf8byte80 - 1;
        p++;
        return conv::more;
    }
    if (end - p < 2) return conv::done; // a lead byte alone is dropped
    // The run goes on to its end, or as far as the output stays within
    // limit however long each pair's form is, checked once for it all.
    const ptrdiff_t room = limit - o;
    const ptrdiff_t pairs = std::min<ptrdiff_t>((end - p) / 2, room < 0 ? 1 : room / pairmax + 1);
    const unsigned char *const last = p + 2 * pairs;
    if (c >= stop) return p[1] ? conv::ext : conv::done;
    for (;;) {
        const unsigned t = p[1];
        // The table's forms end in a byte from 0x80 up but for the few
        // with an ASCII byte, and those without a form (a NUL or a CR as
        // second byte among them). The entry is read once, as a word,
        // which holds its length as well.
        uint64_t w;
        std::memcpy(&w, &sjisutf8tab[(c - sjisfirstlead) * 256 + t], sizeof w);
        static_assert(sizeof(utf8entry) == sizeof w && offsetof(utf8entry, len) == 7);
        const bool le = std::endian::native == std::endian::little;
        const auto len = static_cast<unsigned>(le ? w >> 56 : w & 0xFF);
        if (len && (w >> (le ? 8 * len - 1 : 63 - 8 * (len - 1))) & 1) {
            std::memcpy(o, &w, sizeof w);
            o += len;
        } else {
            if (!t) return conv::done; // a lead byte alone is dropped
            const unsigned u = crlf && t == '\r' ? '\n' : t;
            o = oddpairto(o, sjisutf8tab[(c - sjisfirstlead) * 256 + u], c, u);
        }
        p += 2;
        if (p == last) return conv::more;
        c = *p;
        // One test for the usual next byte, a lead below stop.
        if (c - sjisfirstlead >= stop - sjisfirstlead) {
            if (c < sjisfirstlead) return conv::more;
            return p[1] ? conv::ext : conv::done;
        }
    }
}

// n bytes, fewer than 16, in at most two overlapping words each way
// rather than a call.
inline void copyshort(unsigned char *to, const unsigned char *from, size_t n) {
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; i++)
            to[i] = from[i];
    }
}

// Converts internal text from p, up to end or a NUL, into o until the
// output passes limit (there must be convslack bytes of room beyond it).
// The last bytes are converted from a copy with NULs after them, so that
// every step can read its 16 bytes.
template <unsigned stop, bool crlf>
conv convert(const unsigned char *&p, const unsigned char *end, char *&o, const char *limit) {
    while (end - p >= 16) {
        if (o > limit) return conv::full;
        const conv r = convstep<stop, crlf>(p, end, o, limit);
        if (r != conv::more) return r;
    }
    if (p == end) return conv::done;
    unsigned char tail[32] = {};
    const auto n = static_cast<size_t>(end - p);
    copyshort(tail, p, n);
    const unsigned char *q = tail;
    conv r = conv::more;
    while (r == conv::more) {
        if (o > limit) {
            r = conv::full;
            break;
        }
        r = convstep<stop, crlf>(q, tail + n, o, limit);
    }
    p += q - tail;
    return r;
}

// The conversion into memory (jsonsjisto): external characters as their
// substitutes, converted in turn with no lead stopping them, each once
// there is room for the longest form it can take (six bytes a byte).
template <bool crlf>
char *sjisto(char *o, const char *limit, const unsigned char *&p, const unsigned char *end,
             bool &whole) {
    for (;;) {
        switch (convert<extlead, crlf>(p, end, o, limit)) {
        case conv::done:
            // Short of end: at a NUL, or at a lead byte without its second.
            whole = p == end;
            p = end;
            return o;
        case conv::ext:
            break;
        default:
            return o;
        }
        // One held in UTF-8 (a -g file read as UTF-8) is the characters it
        // was written as, escaped only.
        const char *u = gaijiutf8str(p[0], p[1]);
        const char *sub = u ? u : gaijistr(p[0], p[1]);
        const size_t n = std::strlen(sub);
        if (limit - o < static_cast<ptrdiff_t>(6 * n)) return o;
        const auto *s = reinterpret_cast<const unsigned char *>(sub);
        if (u) {
            o = utf8to(o, s, s + n);
            p += 2;
            continue;
        }
        // Through a copy: the call is not inlined, and were o's own address
        // handed to it, every store of the conversion above would have to
        // be taken for a possible change of o, which then lives in memory.
        char *so = o;
        convert<nolead, false>(s, s + n, so, o + 6 * n);
        o = so;
        p += 2;
    }
}

} // namespace

void jsonstr(std::string &out, std::string_view s) {
    const size_t at = out.size();
    out.resize(at + 6 * s.size() + 2);
    char *o = out.data() + at;
    *o++ = '"';
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    o = utf8to(o, p, p + s.size());
    *o++ = '"';
    out.resize(static_cast<size_t>(o - out.data()));
}

// The UTF-8 output's conversion and the escapes in one pass. The table's
// forms are well-formed UTF-8 (the code page's characters) and every
// fallback is ASCII, so the result needs no check afterwards.
void jsonsjis(std::string &out, std::string_view s) {
    out.push_back('"');
    jsonsjisin(out, s);
    out.push_back('"');
}

char *jsonsjisto(char *o, const char *limit, const char *&p, const char *end, bool crlf,
                 bool *whole) {
    const auto *q = reinterpret_cast<const unsigned char *>(p);
    const auto *e = reinterpret_cast<const unsigned char *>(end);
    bool w = false;
    o = crlf ? sjisto<true>(o, limit, q, e, w) : sjisto<false>(o, limit, q, e, w);
    if (whole && q == e) *whole = w;
    p = reinterpret_cast<const char *>(q);
    return o;
}

void jsonsjisin(std::string &out, std::string_view s, bool crlf) {
    // Converted on the stack and appended in pieces; a substitute too long
    // for the stack takes a buffer of its size.
    char stack[4096];
    std::string big;
    char *buf = stack;
    size_t size = sizeof stack;
    const char *p = s.data(), *end = p + s.size();
    while (p != end) {
        const char *from = p;
        char *o = jsonsjisto(buf, buf + size - jsonslack, p, end, crlf);
        out.append(buf, static_cast<size_t>(o - buf));
        if (p == from) {
            size *= 2;
            big.resize(size);
            buf = big.data();
        }
    }
}

void jsonnum(std::string &out, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void jsonpos(std::string &out, long page, long offset) {
    // 21 characters hold any long, sign included.
    char buf[48];
    buf[0] = '"';
    char *dot = std::to_chars(buf + 1, buf + 22, page).ptr;
    *dot = '.';
    char *end = std::to_chars(dot + 1, dot + 22, offset).ptr;
    *end = '"';
    out.append(buf, static_cast<size_t>(end + 1 - buf));
}
