// The JSON encoder: escaping, UTF-8 checking, and internal text converted
// with the UTF-8 output's table, substitutes and fallbacks.
#include "json/json.h"

#include <charconv>
#include <cstring>

#include "text/output.h"
#include "text/utf8.h"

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

// Whether any of the eight bytes in v is not plain ASCII (below 0x20, from
// 0x80, a quote or a backslash): the usual test for a byte below n, (v - n)
// & ~v & 0x80.., which can only err where such a byte already is.
constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
inline bool special8(uint64_t v) {
    const uint64_t quote = v ^ (ones * '"'), backslash = v ^ (ones * '\\');
    return (((v - ones * 0x20) & ~v) | v | ((quote - ones) & ~quote) |
            ((backslash - ones) & ~backslash)) &
           highs;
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

// Writes through a small buffer: a text's conversion makes many short
// pieces, cheaper stored than appended one by one.
class piecebuf {
  public:
    explicit piecebuf(std::string &out) : out_(out) {}
    ~piecebuf() { flush(); }
    piecebuf(const piecebuf &) = delete;
    piecebuf &operator=(const piecebuf &) = delete;
    // Room for at least roomsize more bytes.
    static constexpr size_t roomsize = 64;
    char *room() {
        if (n_ > sizeof buf_ - roomsize) flush();
        return buf_ + n_;
    }
    void add(size_t k) { n_ += k; }

  private:
    void flush() {
        out_.append(buf_, n_);
        n_ = 0;
    }
    std::string &out_;
    char buf_[4096];
    size_t n_ = 0;
};

// A byte below 0x81: ASCII, escaped where it must be; 0x80 as "[80]".
void byteto(piecebuf &b, unsigned char c) {
    char *to = b.room();
    if (c == 0x80) {
        std::memcpy(to, "[80]", 4);
        b.add(4);
    } else if (plain(c)) {
        *to = static_cast<char>(c);
        b.add(1);
    } else {
        b.add(escapeto(to, c));
    }
}

// A pair the table has no plain form for: the fallback "[xxxx]", or a
// half-width katakana byte paired with an ASCII byte, which may need its
// escape.
void oddpairto(piecebuf &b, const utf8entry &e, unsigned l, unsigned t) {
    char *to = b.room();
    if (!e.len) {
        b.add(utf8pair(static_cast<int>(l), static_cast<int>(t), to));
        return;
    }
    std::memcpy(to, e.bytes, e.len - 1u);
    b.add(e.len - 1u);
    byteto(b, static_cast<unsigned char>(e.bytes[e.len - 1]));
}

// One Shift-JIS pair in its UTF-8 form: the table's entry stored whole
// (there is room) and counted by its length.
inline void pairto(piecebuf &b, const utf8entry *tab, unsigned l, unsigned t) {
    const utf8entry &e = tab[(l - sjisfirstlead) * 256 + t];
    if (e.len && static_cast<unsigned char>(e.bytes[e.len - 1]) >= 0x80) {
        std::memcpy(b.room(), &e, sizeof e);
        b.add(e.len);
    } else {
        oddpairto(b, e, l, t);
    }
}

// A substitute's bytes as the output writes them: pairs straight through
// the table (a substitute is not substituted again), a lone lead byte at
// its end left out.
void substituteto(piecebuf &b, const utf8entry *tab, const char *sub) {
    for (const auto *p = reinterpret_cast<const unsigned char *>(sub); *p; p++) {
        if (*p >= 0x81) {
            if (!p[1]) break;
            pairto(b, tab, p[0], p[1]);
            p++;
        } else {
            byteto(b, *p);
        }
    }
}

} // namespace

void jsonstr(std::string &out, std::string_view s) {
    out.push_back('"');
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        // A run with nothing to escape or check is copied at once.
        const auto *q = p;
        while (q < end && *q < 0x80 && plain(*q))
            q++;
        out.append(reinterpret_cast<const char *>(p), static_cast<size_t>(q - p));
        p = q;
        if (p == end) break;
        if (*p < 0x80) {
            char e[8];
            out.append(e, escapeto(e, *p++));
            continue;
        }
        const size_t n = utf8len(p, end);
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD in place of a byte that begins no character
            p++;
            continue;
        }
        out.append(reinterpret_cast<const char *>(p), n);
        p += n;
    }
    out.push_back('"');
}

// The UTF-8 output's conversion and the escapes in one pass. The table's
// forms are well-formed UTF-8 (the code page's characters) and every
// fallback is ASCII, so the result needs no check afterwards.
void jsonsjis(std::string &out, std::string_view s) {
    out.push_back('"');
    {
        piecebuf b(out);
        const utf8entry *tab = sjisutf8tab;
        const auto *p = reinterpret_cast<const unsigned char *>(s.data());
        const auto *end = p + s.size();
        while (p < end && *p) {
            const unsigned c = *p;
            if (c < 0x80) {
                // Plain ASCII eight bytes at a time while there is, then
                // byte by byte.
                char *to = b.room();
                size_t k = 0;
                for (uint64_t v; k < piecebuf::roomsize && end - p >= 8 + ptrdiff_t(k); k += 8) {
                    std::memcpy(&v, p + k, 8);
                    if (special8(v)) break;
                    std::memcpy(to + k, &v, 8);
                }
                while (k < piecebuf::roomsize && p + k < end && p[k] < 0x80 && plain(p[k])) {
                    to[k] = static_cast<char>(p[k]);
                    k++;
                }
                if (k == 0) {
                    byteto(b, *p++);
                } else {
                    b.add(k);
                    p += k;
                }
                continue;
            }
            if (c == 0x80) {
                byteto(b, *p++);
                continue;
            }
            if (p + 1 >= end || !p[1]) break; // a lead byte alone is dropped
            if (c >= 0xF0)
                substituteto(b, tab, gaijistr(static_cast<int>(c), p[1]));
            else
                pairto(b, tab, c, p[1]);
            p += 2;
        }
    }
    out.push_back('"');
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
