// Search terms to index keys: the match markers, the romanised-input
// conversion to kana, full-width capitals and the three code escapes.
#include "text/searchkey.h"

#include <cstring>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "text/codes.h"
#include "text/gaiji.h"
#include "text/output.h"
#include "text/romaji.h"

namespace {

constexpr size_t keymax = sizeof(keystate::key) - 1;

// Ten rows of five kana in vowel order (a i u e o), then the syllabic n;
// the gaps of the y and w rows repeat a vowel. Two Shift-JIS bytes each.
constexpr std::string_view hiratab = "あいうえおかきくけこさしすせそたちつてとなにぬねの"
                                     "はひふへほまみむめもやいゆえよらりるれろわゐうゑをん";
constexpr std::string_view katatab = "アイウエオカキクケコサシスセソタチツテトナニヌネノ"
                                     "ハヒフヘホマミムメモヤイユエヨラリルレロワヰウヱヲン";
static_assert(hiratab.size() == 102 && katatab.size() == 102);

constexpr int kanan = 50;  // ん / ン
constexpr int kanatu = 17; // つ / ツ; the small っ precedes it

// Per lower-case letter: the table offset it contributes (vowels the column,
// consonants the row base), and the second-byte step to its voiced or
// semi-voiced kana.
constexpr int kanabase[26] = {
    0,  25, 15, 15, 3,  0,  5,  25, 1, 0,  5,  0,  30, // a..m
    20, 4,  25, 0,  40, 10, 15, 2,  0, 45, 50, 35, 10, // n..z
};
constexpr int kanavoice[26] = {
    0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, // a..m
    0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, // n..z
};

// The katakana ヴ, written whichever table is current.
constexpr unsigned char kanavu[2] = {0x83, 0x94};
constexpr unsigned char longmark[2] = {0x81, 0x5B};

// Where the kana of a romanised run go, and the table they are taken from
// (hiragana, or katakana after a '/').
struct kanaout {
    std::string &s;
    std::string_view tab = hiratab;
};

int base(int c) {
    return c ? kanabase[c - 'a'] : 0;
}
int voice(int c) {
    return c ? kanavoice[c - 'a'] : 0;
}

void emit(kanaout &out, int index, int adjust) {
    out.s.push_back(out.tab[2 * index]);
    out.s.push_back(static_cast<char>(static_cast<unsigned char>(out.tab[2 * index + 1]) + adjust));
}

// One kana for consonant p (0: none) and vowel v in combination mode m:
// 0 plain, 1 y-, 2 u-, 3 e-, 4 o-combination, -1 small kana. The vowel that
// the combination already spelled (shi, fu, tsu, the, two) gives nothing.
void kanasyl(kanaout &out, int p, int v, int m) {
    if ((m == 1 && v == 'i') || (m == 2 && v == 'u') || (m == 3 && v == 'e') ||
        (m == 4 && v == 'o'))
        return;
    emit(out, base(v) + base(p), m != 0 ? -1 : voice(p));
}

// A consonant that no vowel followed: ん for m and n, else the small っ.
void kanaflush(kanaout &out, int p) {
    if (!p) return;
    if (p == 'm' || p == 'n')
        emit(out, kanan, 0);
    else
        emit(out, kanatu, -1);
}

bool isvowel(int c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}
bool islead(int c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool endsrun(int c) {
    return c == 0 || c >= 0x81 || (c >= 'A' && c <= 'Z') || c == '/' || c == '.';
}

// A romanised run from p up to the first byte that ends it; p is left there.
void romanrun(const unsigned char *&p, kanaout &out) {
    int pend = 0; // pending consonant
    int mode = 0;
    for (; !endsrun(*p); p++) {
        int c = *p;
        if (isvowel(c)) {
            if (pend == 'y' && c == 'e' && mode == 0) {
                emit(out, base('i'), 0);
                emit(out, base('e'), -1);
                pend = 0;
            } else {
                kanasyl(out, pend, c, mode);
                pend = 0;
                mode = 0;
            }
            continue;
        }
        switch (c) {
        case 'b':
        case 'c':
        case 'd':
        case 'g':
        case 'k':
        case 'm':
        case 'n':
        case 'p':
        case 'r':
        case 't':
            kanaflush(out, pend);
            pend = c;
            break;
        case 'j':
            kanaflush(out, pend);
            kanasyl(out, 'z', 'i', 0);
            pend = 'y';
            mode = 1;
            break;
        case 'f':
            kanaflush(out, pend);
            kanasyl(out, 'h', 'u', 0);
            pend = 0;
            mode = 2;
            break;
        case 'v':
            kanaflush(out, pend);
            out.s.append(reinterpret_cast<const char *>(kanavu), 2);
            pend = 0;
            mode = 2;
            break;
        case 'h':
            if (pend == 's' || pend == 'c') {
                kanasyl(out, pend, 'i', 0);
                pend = 'y';
                mode = 1;
            } else if (pend == 't' || pend == 'd') {
                kanasyl(out, pend, 'e', 0);
                pend = 'y';
                mode = 3;
            } else if (pend == 'w') {
                kanasyl(out, 'w', 'u', 0);
                pend = 0;
                mode = 2;
            } else {
                kanaflush(out, pend);
                pend = 'h';
            }
            break;
        case 's':
            if (pend == 't') {
                kanasyl(out, 't', 'u', 0);
                pend = 0;
                mode = 2;
            } else {
                kanaflush(out, pend);
                pend = 's';
            }
            break;
        case 'z':
            if (pend == 'd') {
                kanasyl(out, 'd', 'u', 0);
                pend = 0;
                mode = 2;
            } else {
                kanaflush(out, pend);
                pend = 'z';
            }
            break;
        case 'y':
            if (pend) {
                kanasyl(out, pend, 'i', 0);
                mode = 1;
            }
            pend = 'y';
            break;
        case 'w':
            if (pend == 't' || pend == 'd') {
                kanasyl(out, pend, 'o', 0);
                pend = 0;
                mode = 4;
            } else if (pend) {
                kanasyl(out, pend, 'u', 0);
                pend = 'w';
                mode = 2;
            } else {
                pend = 'w';
            }
            break;
        case 'l':
        case 'x':
            pend = 0;
            mode = -1;
            break;
        case '-':
            kanaflush(out, pend);
            out.s.append(reinterpret_cast<const char *>(longmark), 2);
            pend = 0;
            break;
        default: // digits, blanks, punctuation, q: nothing of their own
            kanaflush(out, pend);
            pend = 0;
            break;
        }
    }
    kanaflush(out, pend);
}

bool jisok(int c) {
    return c >= 0x21 && c <= 0x7E;
}

// The escape after a dot at p: .jHHHH (JIS), .kDDDD (row and cell),
// .sHHHH (Shift-JIS as is). False for a malformed one; p never passes the
// terminator.
bool escape(const unsigned char *&p, std::string &out) {
    int letter = *p;
    if (!letter) return false;
    p++;
    switch (letter) {
    case 'j':
    case 'J':
    case 's':
    case 'S': {
        const char *q = reinterpret_cast<const char *>(p);
        int b1 = hexbyte(&q);
        int b2 = b1 < 0 ? -1 : hexbyte(&q);
        p = reinterpret_cast<const unsigned char *>(q);
        if (b1 < 0 || b2 < 0) return false;
        if (letter == 's' || letter == 'S') {
            out.push_back(static_cast<char>(b1));
            out.push_back(static_cast<char>(b2));
            return true;
        }
        if (!jisok(b1) || !jisok(b2)) return false;
        jistosjis(out, b1, b2);
        return true;
    }
    case 'k':
    case 'K': {
        int d[4];
        for (int &x : d) {
            if (*p < '0' || *p > '9') return false; // the terminator too
            x = *p++ - '0';
        }
        int j1 = 10 * d[0] + d[1] + 0x20, j2 = 10 * d[2] + d[3] + 0x20;
        if (!jisok(j1) || !jisok(j2)) return false;
        jistosjis(out, j1, j2);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// A byte that begins no character (half-width katakana 0xA0..0xDF, 0xFD..0xFF)
// and a lead byte without its second byte make the text malformed, like a bad
// escape: the caller reports the term instead of searching a part of it.
const char *tokana(keystate &ks, const char *text) {
    if (!text) return nullptr;
    ks.written = false;
    std::string &out = ks.kana;
    out.clear();
    out.reserve(2 * std::strlen(text) + 1);
    kanaout o{out};
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        int b = *p;
        if (b == '/') {
            o.tab = o.tab == hiratab ? katatab : hiratab;
            p++;
        } else if (b == '.') {
            p++;
            if (!escape(p, out)) return nullptr;
            // Every escape gives two bytes; a pair of single bytes is no
            // written character.
            auto c1 = static_cast<unsigned char>(out[out.size() - 2]),
                 c2 = static_cast<unsigned char>(out.back());
            if (islead(c1) && !kanachar(c1, c2)) ks.written = true;
        } else if (islead(b)) {
            if (!p[1]) return nullptr;
            if (!kanachar(p[0], p[1])) ks.written = true;
            out.append(reinterpret_cast<const char *>(p), 2);
            p += 2;
        } else if (b >= 'A' && b <= 'Z') {
            out.push_back(static_cast<char>(0x82));
            out.push_back(static_cast<char>(b + 0x1F));
            p++;
        } else if (b >= 0x81) {
            return nullptr;
        } else {
            romanrun(p, o);
        }
    }
    return out.c_str();
}

const char *searchkey(keystate &ks, const char *term, int &kind, int16_t code, msgsink &msgs) {
    if (!term) return nullptr;
    // Vowels with macrons or circumflexes, which Shift-JIS has no form for,
    // are the long vowels they stand for (tōkyō: toukyou).
    std::string plain;
    if (outcodeof(code).utf8 && hasmacron(term)) {
        plain = unmacron(term);
        term = plain.c_str();
    }
    if (!tosjis(term, code, ks.typed)) { // typed text that is no valid character sequence
        msgs.failf("%s: 検索文字列に誤りがあります\n\n", progname);
        return nullptr;
    }
    char *s = ks.typed.data();
    size_t n = std::strlen(s);
    auto fullstar = [&](size_t at) {
        return static_cast<unsigned char>(s[at]) == 0x81 &&
               static_cast<unsigned char>(s[at + 1]) == 0x96;
    };
    size_t lead = n >= 1 && s[0] == '*' ? 1 : n >= 2 && fullstar(0) ? 2 : 0;
    size_t trail = n >= 1 && s[n - 1] == '*' ? 1 : n >= 2 && fullstar(n - 2) ? 2 : 0;
    if (lead && trail) {
        msgs.failf("%s: 前方一致と後方一致を同時に指定することはできません\n\n", progname);
        return nullptr;
    }

    int k = lead ? matchsuffix : trail ? matchprefix : matchexact;
    if (trail) s[n - trail] = '\0';
    const char *r = tokana(ks, s + lead);
    if (!r) {
        msgs.failf("%s: 検索文字列に誤りがあります\n\n", progname);
        return nullptr;
    }
    // A NUL typed as an escape ends the key, as it ends every string here.
    std::string_view t(r);
    char *keybuf = ks.key;
    if (k == matchsuffix) {
        if (t.size() > keymax) t.remove_prefix(t.size() - keymax);
        // Two-byte units from the end towards the start, as the suffix index
        // stores its keys.
        char *o = keybuf;
        size_t i = t.size();
        for (; i >= 2; i -= 2) {
            *o++ = t[i - 2];
            *o++ = t[i - 1];
        }
        if (i) *o++ = t[0];
        *o = '\0';
    } else {
        t = t.substr(0, keymax);
        std::memcpy(keybuf, t.data(), t.size());
        keybuf[t.size()] = '\0';
    }
    if (!keybuf[0]) return nullptr;
    kind = k;
    return keybuf;
}
