// UTF-8 / EUC-JP to Shift-JIS through the tables the build takes from
// iconv, the external-character stand-ins for marked letters, and the kana
// key rules.
#include "sjis.h"

#include <algorithm>
#include <iterator>

#include "text/eucjptab.h"
#include "text/utf8.h"

namespace {

// Characters code page 932 lacks, and the external character (or kana)
// that the dictionary writes for them. Sorted by code point.
struct standin {
    char32_t cp;
    uint16_t sjis;
};
// u8tosjis() searches this table by halves, so a new row has to go in at its place by code point.
// Two letters may share one code, as U+00D8 and U+00F8 do.
constexpr standin standins[] = {
    {0x00C0, 0xF877}, {0x00C1, 0xF876}, {0x00C4, 0xF878}, {0x00C6, 0xF7F1}, {0x00C9, 0xF87C},
    {0x00D6, 0xF883}, {0x00D8, 0xF846}, {0x00DC, 0xF888}, {0x00DF, 0xF7F0}, {0x00E0, 0xF88F},
    {0x00E1, 0xF88E}, {0x00E2, 0xF891}, {0x00E3, 0xF88D}, {0x00E4, 0xF890}, {0x00E5, 0xF88A},
    {0x00E6, 0xF7F2}, {0x00E7, 0xF7EF}, {0x00E8, 0xF89A}, {0x00E9, 0xF899}, {0x00EA, 0xF89C},
    {0x00EB, 0xF89B}, {0x00ED, 0xF8A0}, {0x00EE, 0xF8A2}, {0x00EF, 0xF8A1}, {0x00F1, 0xF8A9},
    {0x00F2, 0xF8AE}, {0x00F3, 0xF8AD}, {0x00F4, 0xF8B0}, {0x00F5, 0xF8AC}, {0x00F6, 0xF8AF},
    {0x00F8, 0xF846}, {0x00F9, 0xF8B9}, {0x00FA, 0xF8B8}, {0x00FB, 0xF8BB}, {0x00FC, 0xF8BA},
    {0x00FF, 0xF8BC}, {0x0100, 0xF875}, {0x0101, 0xF88C}, {0x0107, 0xF895}, {0x010C, 0xF879},
    {0x010D, 0xF893}, {0x0112, 0xF87B}, {0x0113, 0xF898}, {0x011A, 0xF87D}, {0x011B, 0xF897},
    {0x012A, 0xF881}, {0x012B, 0xF89F}, {0x0141, 0xF84A}, {0x0142, 0xF849}, {0x0144, 0xF8AA},
    {0x0148, 0xF8A6}, {0x014B, 0xF844}, {0x014C, 0xF882}, {0x014D, 0xF8AB}, {0x0153, 0xF7F3},
    {0x0159, 0xF8B1}, {0x015A, 0xF886}, {0x015B, 0xF8B5}, {0x015F, 0xF7EE}, {0x0161, 0xF8B3},
    {0x016A, 0xF887}, {0x016B, 0xF8B7}, {0x017A, 0xF8BF}, {0x017E, 0xF8BD}, {0x0283, 0xF840},
    {0x3094, 0x8394}, {0x3095, 0x8395}, {0x3096, 0x8396},
};
// Equal neighbours fail as well, so a code point cannot be listed twice.
constexpr bool sortedstandins() {
    for (size_t i = 1; i < std::size(standins); i++)
        if (standins[i - 1].cp >= standins[i].cp) return false;
    return true;
}
static_assert(sortedstandins(), "standins must ascend by code point");
constexpr uint16_t geta = 0x81AC; // 〓, the usual mark of a missing character

// The code point of the UTF-8 character at s (n bytes available) and its
// length; 0 length for bytes that are not UTF-8.
char32_t decodeu8(const unsigned char *s, size_t n, size_t *len) {
    *len = 0;
    if (n == 0) return 0;
    unsigned char b = s[0];
    size_t need;
    char32_t cp;
    // A NUL byte gives code point 0 with length 1, so callers have to test the length, not the
    // result, for failure.
    if (b < 0x80) {
        *len = 1;
        return b;
    } else if (b >= 0xC2 && b <= 0xDF) {
        need = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4, cp = b & 0x07;
    } else {
        return 0;
    }
    if (n < need) return 0;
    for (size_t i = 1; i < need; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        // Each further byte adds six bits: E3 81 82 goes from 3 to 0xC1 to 0x3042.
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, values past the end of Unicode (F4 can start
    // one) and surrogates. *len is still 0 here, which marks the failure.
    if ((need == 3 && cp < 0x800) || (need == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *len = need;
    return cp;
}

void put2(std::string &out, uint16_t code) {
    out += char(code >> 8);
    out += char(code & 0xFF);
}

// The UTF-8 form of a code point below 0x10000 appended to out.
void putu8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        // 0x3042 becomes E3 81 82, the reverse of decodeu8().
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool ishira(unsigned char l, unsigned char t) {
    return l == 0x82 && t >= 0x9F && t <= 0xF1;
}
bool iskata(unsigned char l, unsigned char t) {
    return l == 0x83 && t >= 0x40 && t <= 0x96;
}

// Whether Shift-JIS text holds a code with a first byte from 0xF0 (the
// user area and the IBM extensions), which the output writer shows as
// external characters: iconv writes some kanji there (髙 as FBFC).
bool hasuserarea(std::string_view s) {
    // Steps by whole characters, so a trail byte is not mistaken for a first byte.
    for (size_t i = 0; i < s.size(); i += sjislen(static_cast<unsigned char>(s[i])))
        if (static_cast<unsigned char>(s[i]) >= 0xF0) return true;
    return false;
}

} // namespace

// Appends to out, and text converted before a failure stays there. *bad is 0xFFFFFFFF for
// malformed UTF-8, otherwise the character that has no code.
bool u8tosjis(std::string_view in, std::string &out, char32_t *bad, bool subst, long *nsubst) {
    auto *p = reinterpret_cast<const unsigned char *>(in.data());
    for (size_t i = 0; i < in.size();) {
        size_t len;
        char32_t cp = decodeu8(p + i, in.size() - i, &len);
        if (len == 0) {
            *bad = 0xFFFFFFFF;
            return false;
        }
        i += len;
        const long sjis = sjisof(cp);
        std::string one;
        if (sjis > 0xFF) one += char(sjis >> 8);
        if (sjis > 0) one += char(sjis & 0xFF);
        if (sjis >= 0 && !hasuserarea(one)) {
            out += one;
            continue;
        }
        auto it = std::lower_bound(std::begin(standins), std::end(standins), cp,
                                   [](const standin &s, char32_t c) { return s.cp < c; });
        if (it != std::end(standins) && it->cp == cp) {
            put2(out, it->sjis);
        } else if (subst) {
            put2(out, geta);
            if (nsubst) ++*nsubst;
        } else {
            *bad = cp;
            return false;
        }
    }
    return true;
}

bool euctou8(std::string_view in, std::string &out) {
    auto *p = reinterpret_cast<const unsigned char *>(in.data());
    auto inrow = [](unsigned char b) { return b >= euclow && b <= euchigh; };
    for (size_t i = 0, n = in.size(); i < n;) {
        const unsigned char a = p[i];
        uint32_t cp = 0;
        if (eucsingle(a)) {
            cp = a;
            i++;
        } else if (a == 0x8E) {
            // A sequence cut off by the end of the input leaves cp at 0. The step past the end
            // does no harm, because the test after the branches returns first.
            if (i + 1 < n && inrow(p[i + 1])) cp = euckana[p[i + 1] - euclow];
            i += 2;
        } else if (a == 0x8F) {
            if (i + 2 < n && inrow(p[i + 1]) && inrow(p[i + 2]))
                cp = euc0212[(p[i + 1] - euclow) * eucrow + p[i + 2] - euclow];
            i += 3;
        } else {
            if (i + 1 < n && inrow(a) && inrow(p[i + 1]))
                cp = euc0208[(a - euclow) * eucrow + p[i + 1] - euclow];
            i += 2;
        }
        // 0 is the tables' mark for an unassigned code; only a real NUL byte may give it.
        if (cp == 0 && a != 0) return false;
        putu8(out, cp);
    }
    return true;
}

std::string sjiscut(std::string_view s, size_t n) {
    size_t i = 0;
    while (i < s.size()) {
        size_t len = sjislen(static_cast<unsigned char>(s[i]));
        // Stops before a character that would cross the limit or is itself incomplete: three
        // two-byte characters cut at 5 give 4 bytes.
        if (i + len > n || i + len > s.size()) break;
        i += len;
    }
    return std::string(s.substr(0, i));
}

size_t sjischars(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += sjislen(static_cast<unsigned char>(s[i])))
        n++;
    return n;
}

std::string hirakey(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        auto l = static_cast<unsigned char>(s[i]);
        size_t len = sjislen(l);
        if (len == 2 && i + 1 < s.size()) {
            auto t = static_cast<unsigned char>(s[i + 1]);
            // Hiragana, the long mark ー and ヴ are kept as they are. What matches neither branch is
            // dropped, kanji and single-byte characters included, so the key can come out empty.
            if (ishira(l, t) || (l == 0x81 && t == 0x5B) || (l == 0x83 && t == 0x94)) {
                out += char(l);
                out += char(t);
            } else if (l == 0x83 && t >= 0x40 && t <= 0x93) {
                out += char(0x82);
                // Katakana trail bytes skip 0x7F, hence two offsets: ミ (837E) becomes み (82DD) and
                // ム (8380) becomes む (82DE).
                out += char(t + (t < 0x80 ? 0x5F : 0x5E));
            }
        }
        i += len;
    }
    return out;
}

bool iskanaword(std::string_view s, bool marks) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size();) {
        auto l = static_cast<unsigned char>(s[i]);
        if (sjislen(l) == 1) {
            // With marks set, ASCII "." and "-" may stand among the kana; other single-byte
            // characters, half-width kana too, rule the word out.
            if (!marks || (l != '.' && l != '-')) return false;
            i++;
            continue;
        }
        if (i + 1 >= s.size()) return false;
        auto t = static_cast<unsigned char>(s[i + 1]);
        // The codes in row 0x81 are ー ・ ヽ ヾ ゝ ゞ. A word of these alone passes, whereas katakey()
        // asks for a real katakana.
        bool ok = ishira(l, t) || iskata(l, t) ||
                  (l == 0x81 &&
                   (t == 0x5B || t == 0x45 || t == 0x52 || t == 0x53 || t == 0x54 || t == 0x55));
        if (!ok) return false;
        i += 2;
    }
    return true;
}

std::string katakey(std::string_view s) {
    std::string out;
    bool kana = false;
    // A fixed step of two is enough, since a single-byte character ends the function at once.
    for (size_t i = 0; i < s.size(); i += 2) {
        auto l = static_cast<unsigned char>(s[i]);
        if (sjislen(l) == 1 || i + 1 >= s.size()) return {};
        auto t = static_cast<unsigned char>(s[i + 1]);
        if (l == 0x81 && t == 0x45) continue; // ・
        if (iskata(l, t)) {
            kana = true;
        } else if (!(l == 0x81 && (t == 0x5B || t == 0x52 || t == 0x53))) { // ー ヽ ヾ
            return {};
        }
        out += char(l);
        out += char(t);
    }
    // A word made only of marks such as ー gives no key.
    return kana ? out : std::string();
}

// Folds case and width into full-width capitals and digits: "Mp3" gives 826C 826F 8252. An empty
// result means the word has no Latin key.
std::string latinkey(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        auto l = static_cast<unsigned char>(s[i]);
        int letter = -1, digit = -1;
        bool skip = false;
        size_t len = sjislen(l);
        if (len == 1) {
            if (l >= 'A' && l <= 'Z')
                letter = l - 'A';
            else if (l >= 'a' && l <= 'z')
                letter = l - 'a';
            else if (l >= '0' && l <= '9')
                digit = l - '0';
            else if (l == ' ' || l == '\'' || l == '-' || l == '.' || l == '&' || l == '/' ||
                     l == '+')
                skip = true;
            else
                return {};
        } else {
            if (i + 1 >= s.size()) return {};
            auto t = static_cast<unsigned char>(s[i + 1]);
            if (l == 0x82 && t >= 0x60 && t <= 0x79)
                letter = t - 0x60;
            else if (l == 0x82 && t >= 0x81 && t <= 0x9A)
                letter = t - 0x81;
            else if (l == 0x82 && t >= 0x4F && t <= 0x58)
                digit = t - 0x4F;
            else if (l == 0x81 && (t == 0x40 || t == 0x66 || t == 0x5D || t == 0x7C || t == 0x44 ||
                                   t == 0x95 || t == 0x5E || t == 0x7B || t == 0x45))
                skip = true;
            else
                return {};
        }
        if (letter >= 0) {
            out += char(0x82);
            out += char(0x60 + letter);
        } else if (digit >= 0) {
            // A key has to begin with a letter, so "3D" gives none, and neither does a word that
            // opens with skipped punctuation.
            if (out.empty()) return {};
            out += char(0x82);
            out += char(0x4F + digit);
        } else if (skip && out.empty()) {
            return {};
        }
        i += len;
    }
    return out;
}
