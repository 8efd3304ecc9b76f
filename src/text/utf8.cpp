// UTF-8 output and input through the generated code page 932 tables: a
// table row per lead byte for output, a sorted list of code points for
// typed terms; no converter is opened at run time.
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/settings.h"

size_t codeform(int l, int t, char *out) {
    static const char hex[] = "0123456789abcdef";
    l &= 0xFF;
    t &= 0xFF;
    const char form[6] = {'[', hex[l >> 4], hex[l & 15], hex[t >> 4], hex[t & 15], ']'};
    std::memcpy(out, form, sizeof form);
    return sizeof form;
}

size_t utf8pair(int l, int t, char *out) {
    l &= 0xFF;
    t &= 0xFF;
    if (l >= sjisfirstlead) {
        const utf8entry &e = sjisutf8tab[(l - sjisfirstlead) * 256 + t];
        if (e.len) {
            std::memcpy(out, e.bytes, e.len);
            return e.len;
        }
    }
    return codeform(l, t, out);
}

namespace {
// The code point of the UTF-8 character at p and its length; 0 when p holds
// no well-formed character (a bad lead or continuation byte, a cut or an
// overlong form). Surrogates and values above U+10FFFF decode, and then
// have no Shift-JIS form in the table.
size_t utf8next(const unsigned char *p, uint32_t &code) {
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    size_t len = *p < 0x80             ? 1
                 : (*p & 0xE0) == 0xC0 ? 2
                 : (*p & 0xF0) == 0xE0 ? 3
                 : (*p & 0xF8) == 0xF0 ? 4
                                       : 0;
    if (len == 0) return 0;
    uint32_t c = len == 1 ? *p : *p & (0x7F >> len);
    for (size_t i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    if (c < least[len]) return 0;
    code = c;
    return len;
}
} // namespace

namespace {

long searched(uint32_t code) {
    const unisjis *first = unisjistab, *last = unisjistab + unisjiscount;
    const unisjis *e = std::lower_bound(first, last, code,
                                        [](const unisjis &a, uint32_t c) { return a.code < c; });
    return e == last || e->code != code ? -1 : long(e->sjis);
}

// The forms of the characters most terms are made of, looked up once: ASCII,
// the kana and the CJK symbols (U+3000 to U+30FF) and the full-width forms
// (U+FF00 to U+FFFF), each range a walk along the sorted table from its
// first code on.
struct commonforms {
    int32_t ascii[0x80], kana[0x100], wide[0x100];
    commonforms() {
        fill(ascii, 0);
        fill(kana, 0x3000);
        fill(wide, 0xFF00);
    }
    template <size_t n> static void fill(int32_t (&forms)[n], uint32_t first) {
        const unisjis *e =
            std::lower_bound(unisjistab, unisjistab + unisjiscount, first,
                             [](const unisjis &a, uint32_t c) { return a.code < c; });
        const unisjis *const last = unisjistab + unisjiscount;
        for (uint32_t i = 0; i < n; i++) {
            while (e != last && e->code < first + i)
                e++;
            forms[i] = e != last && e->code == first + i ? static_cast<int32_t>(e->sjis) : -1;
        }
    }
};

} // namespace

long sjisof(uint32_t code) {
    static const commonforms common;
    if (code < 0x80) return common.ascii[code];
    if (code - 0x3000 < 0x100) return common.kana[code - 0x3000];
    if (code - 0xFF00 < 0x100) return common.wide[code - 0xFF00];
    return searched(code);
}

bool utf8tosjis(const char *s, std::string &out) {
    out.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        uint32_t code = 0;
        const size_t len = utf8next(p, code);
        if (len == 0) return false;
        const long sjis = sjisof(code);
        if (sjis < 0) return false;
        if (sjis > 0xFF) out.push_back(static_cast<char>(sjis >> 8));
        if (sjis != 0) out.push_back(static_cast<char>(sjis & 0xFF));
        p += len;
    }
    return true;
}
