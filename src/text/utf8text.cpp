// Internal text to UTF-8 in memory: the same table, substitutes and
// fallbacks as the UTF-8 output, so that data and print never differ.
#include "text/utf8text.h"

#include <cstring>

#include "text/output.h"
#include "text/utf8.h"

namespace {
void putpair(std::string &out, unsigned l, unsigned t) {
    const utf8entry &e = utf8table()[(l - utf8firstlead) * 256 + t];
    if (e.len) {
        out.append(e.bytes, e.len);
        return;
    }
    char buf[8];
    out.append(buf, utf8pair(static_cast<int>(l), static_cast<int>(t), buf));
}

void putbyte(std::string &out, unsigned c) {
    if (c == 0x80)
        out += "[80]";
    else
        out.push_back(static_cast<char>(c));
}

// A substitute's bytes as the output writes them: pairs straight through
// the table (a substitute is not substituted again), a lone lead byte at
// its end left out.
void putsub(std::string &out, const char *sub) {
    for (const auto *p = reinterpret_cast<const unsigned char *>(sub); *p; p++) {
        if (*p >= 0x81) {
            if (!p[1]) break;
            putpair(out, p[0], p[1]);
            p++;
        } else {
            putbyte(out, *p);
        }
    }
}
} // namespace

void utf8text(std::string &out, std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end && *p) {
        const unsigned c = *p;
        if (c < 0x80) {
            // A run of ASCII at once.
            const auto *q = p + 1;
            while (q < end && *q && *q < 0x80)
                q++;
            out.append(reinterpret_cast<const char *>(p), static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        if (c == 0x80) {
            out += "[80]";
            p++;
            continue;
        }
        if (p + 1 >= end || !p[1]) break;
        if (c >= 0xF0)
            putsub(out, gaijistr(static_cast<int>(c), p[1]));
        else
            putpair(out, c, p[1]);
        p += 2;
    }
}
