// UTF-8 output through a code page 932 table built with iconv once, and
// UTF-8 input converted with iconv per term (never per output character).
#include "text/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>

#include "base/settings.h"

namespace {
constexpr int firstlead = utf8firstlead;
constexpr int leads = 0x100 - firstlead;

struct utf8state {
    bool rowfilled[leads] = {};
    utf8entry tab[leads * 256] = {};
};
utf8state us;

// iconv handle that closes itself.
class converter {
  public:
    converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~converter() {
        if (ok()) iconv_close(cd_);
    }
    converter(const converter &) = delete;
    converter &operator=(const converter &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts all of in; false (out unchanged) when any of it does not convert.
    bool run(const char *in, size_t n, char *out, size_t cap, size_t &outlen) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *ip = const_cast<char *>(in);
        char *op = out;
        size_t il = n, ol = cap;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
        outlen = cap - ol;
        return true;
    }

  private:
    iconv_t cd_;
};

// Fills the 256 entries of one lead byte the first time a pair with it is
// printed: a text uses few lead bytes, so most rows are never converted.
void fillrow(int l) {
    us.rowfilled[l - firstlead] = true;
    converter cv("UTF-8", "CP932");
    if (!cv.ok()) return; // the row's pairs then print in their bracketed form
    for (int t = 1; t <= 0xFF; t++) {
        char in[2] = {static_cast<char>(l), static_cast<char>(t)};
        utf8entry &e = us.tab[(l - firstlead) * 256 + t];
        size_t n = 0;
        if (cv.run(in, 2, e.bytes, sizeof e.bytes, n)) e.len = static_cast<unsigned char>(n);
    }
}
} // namespace

const utf8entry *utf8table() {
    return us.tab;
}

size_t utf8pair(int l, int t, char *out) {
    l &= 0xFF;
    t &= 0xFF;
    if (l >= firstlead) {
        if (!us.rowfilled[l - firstlead]) fillrow(l);
        const utf8entry &e = us.tab[(l - firstlead) * 256 + t];
        if (e.len) {
            std::memcpy(out, e.bytes, e.len);
            return e.len;
        }
    }
    static const char hex[] = "0123456789abcdef";
    const char form[8] = {'[', hex[l >> 4], hex[l & 15], hex[t >> 4], hex[t & 15], ']', 0, 0};
    std::memcpy(out, form, 6);
    return 6;
}

void pututf8pair(int l, int t) {
    char buf[8];
    fwrite_unlocked(buf, 1, utf8pair(l, t, buf), stdout);
}

void pututf8byte(int c) {
    if (c == 0x80)
        std::fputs("[80]", stdout);
    else
        putc_unlocked(c, stdout);
}

bool utf8tosjis(const char *s, std::string &out) {
    out.clear();
    converter cv("CP932", "UTF-8");
    if (!cv.ok()) return false;
    // One character at a time, so that the good part is kept and the first
    // bad character is known.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        size_t len = *p < 0x80             ? 1
                     : (*p & 0xE0) == 0xC0 ? 2
                     : (*p & 0xF0) == 0xE0 ? 3
                     : (*p & 0xF8) == 0xF0 ? 4
                                           : 0;
        if (len == 0) return false;
        for (size_t i = 1; i < len; i++)
            if ((p[i] & 0xC0) != 0x80) return false;
        char buf[8];
        size_t n = 0;
        if (!cv.run(reinterpret_cast<const char *>(p), len, buf, sizeof buf, n)) return false;
        out.append(buf, n);
        p += len;
    }
    return true;
}

std::string dispname(const char *name) {
    if (!name) return {};
    if (settings.kcode != kcodeutf8) return name;
    std::string out;
    if (utf8tosjis(name, out)) return out;
    out.clear();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
    while (*p) {
        size_t len = *p < 0x80             ? 1
                     : (*p & 0xE0) == 0xC0 ? 2
                     : (*p & 0xF0) == 0xE0 ? 3
                     : (*p & 0xF8) == 0xF0 ? 4
                                           : 1;
        size_t have = 1;
        while (have < len && (p[have] & 0xC0) == 0x80)
            have++;
        std::string one;
        char piece[8] = {};
        std::memcpy(piece, p, have);
        if (have == len && utf8tosjis(piece, one))
            out += one;
        else
            out.push_back('?');
        p += have;
    }
    return out;
}
