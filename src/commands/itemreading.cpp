// The reading of a list record as the suffix index builder and the wildcard
// patterns take it: from its headword, or else from its entry's first line.
#include "commands/itemreading.h"

#include <new>

#include "files/dat.h"
#include "files/lst.h"

namespace {
// 【 and the external character F4AE: where a headword's reading ends.
constexpr const char *readingend = "\x81\x79\xF4\xAE";
// What kanaread gives back, until its next call.
thread_local std::string lastreading;
} // namespace

int recreading(lstreader &lst, datreader &dat, uint32_t n, std::string &reading,
               std::string &text) {
    lstrec rec;
    if (lstread(lst, n, rec) != 0) return -1;
    const std::string head(lstheadword(rec));
    if (findchars(head.c_str(), readingend)) {
        kanaread(head.c_str(), reading);
        return 0;
    }
    const textpos pos = lstrawpos(rec);
    if (dattext(dat, pos.page, pos.offset, text) != 0) return -1;
    kanaread(text.c_str(), reading);
    return 0;
}

void kanaread(const char *text, std::string &out) {
    out.clear();
    if (!text) return;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    try {
        for (;; p += 2) {
            const unsigned c1 = p[0];
            if (c1 == '\0' || c1 == '\n') break;
            const unsigned c2 = p[1];
            // A lone byte before the terminator or the line end is the end
            // too: the walk never steps over either.
            if (c2 == '\0' || c2 == '\n') break;
            if ((c1 == 0x81 && c2 == 0x79) || (c1 == 0xF4 && c2 == 0xAE)) break;
            if ((c1 == 0x81 && c2 == 0x5B) || (c1 == 0x82 && c2 >= 0x9F && c2 <= 0xF1) ||
                (c1 == 0x83 && c2 == 0x94)) {
                out += char(c1);
                out += char(c2);
            } else if (c1 == 0x83 && c2 >= 0x40 && c2 <= 0x93) {
                // Katakana to the hiragana of the same sound (the hiragana
                // rows skip the 0x7F hole the katakana rows have).
                out += char(0x82);
                out += char(c2 + (c2 < 0x80 ? 0x5F : 0x5E));
            }
        }
    } catch (const std::bad_alloc &) {
        // The reading as far as it could be held.
    }
}

const char *kanaread(const char *text) {
    kanaread(text, lastreading);
    return lastreading.c_str();
}

const char *findchars(const char *text, const char *set) {
    if (!text || !set) return nullptr;
    for (const char *t = text; t[0]; t += 2) {
        for (const char *s = set; s[0]; s += 2) {
            if (s[0] == t[0] && s[1] == t[1]) return t;
            if (!s[1]) break;
        }
        // A lone last byte is the last unit: the walk stops at the terminator.
        if (!t[1]) break;
    }
    return nullptr;
}
