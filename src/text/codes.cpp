// The table of output codes and its lookups.
#include "text/codes.h"

#include <cstring>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace {

// One Shift-JIS lead byte covers two JIS rows, and a second byte above 0x9E belongs to the later
// one. The row therefore depends on both bytes, the cell on t alone.
size_t jispair(int l, int t, char *o) {
    o[0] = static_cast<char>(jistab.row[t > 0x9E][l]);
    o[1] = static_cast<char>(jistab.cell[t]);
    return 2;
}

// The JIS pair of jispair with the top bit of each byte flipped.
size_t eucpair(int l, int t, char *o) {
    o[0] = static_cast<char>(jistab.row[t > 0x9E][l] ^ 0x80);
    o[1] = static_cast<char>(jistab.cell[t] ^ 0x80);
    return 2;
}

size_t sjispair(int l, int t, char *o) {
    o[0] = static_cast<char>(l);
    o[1] = static_cast<char>(t);
    return 2;
}

bool sjisinput(const char *s, std::string &out) {
    out += s;
    return true;
}

// JIS with its escapes, and EUC: bytes from 0x80 up, and every byte between
// ESC $ @ or ESC $ B and ESC ( J or ESC ( B, pair up as a character's two
// bytes, each taken without its top bit.
bool jisinput(const char *s, std::string &q) {
    bool inkanji = false;
    int lead = -1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        int c = *p++;
        // A waiting lead takes the next byte whatever it is, before escapes are looked at. ESC $ B
        // 0x30 0x21 and the EUC bytes 0xB0 0xA1 both reach jistosjis as (0x30, 0x21).
        if (lead >= 0) {
            jistosjis(q, lead & 0x7F, c & 0x7F);
            lead = -1;
        } else if (c == 0x1B) {
            // An escape needs two more bytes, and a text that ends inside one stops here. Other
            // three-byte escapes are skipped and leave inkanji as it was.
            if (!p[0] || !p[1]) break;
            int a = p[0], b = p[1];
            p += 2;
            if (a == '$' && (b == '@' || b == 'B'))
                inkanji = true;
            else if (a == '(' && (b == 'J' || b == 'B'))
                inkanji = false;
        } else if (c >= 0x80 || inkanji) {
            lead = c;
        } else {
            q.push_back(static_cast<char>(c));
        }
    }
    return true;
}

} // namespace

// In the order of the codes' values.
const outcode outcodes[outcodecount] = {
    {kcodejis, 'j', "JIS", nullptr, 932, true, false, false, jispair, jisrun, jisinput},
    {kcodeeuc, 'e', "EUC", "eucjp ujis eucjpms", 20932, false, false, false, eucpair, eucrun,
     jisinput},
    {kcodesjis, 's', "SJIS", nullptr, 932, false, false, true, sjispair, nullptr, sjisinput},
    {kcodeutf8, 'u', "UTF8", "utf8", 65001, false, true, false, utf8pair, utf8run, utf8tosjis},
};

const outcode &outcodeof(int16_t code) {
    // The code is the index into outcodes, so the rows must stay in the order of the codes'
    // values.
    return code >= 0 && code < outcodecount ? outcodes[code] : outcodes[kcodesjis];
}

const outcode *outcodeofletter(char letter) {
    const char c = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    for (const outcode &o : outcodes)
        if (o.letter == c) return &o;
    return nullptr;
}

int16_t outcodeofcodeset(const char *codeset) {
    if (!codeset) return kcodesjis;
    std::string n;
    for (const char *p = codeset; *p; p++) {
        char c = *p;
        if (c == '-' || c == '_') continue;
        n += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const outcode &o : outcodes) {
        if (!o.codesets) continue;
        for (std::string_view s = o.codesets; !s.empty();) {
            const size_t blank = s.find(' ');
            // For the last name blank is npos, and substr then takes all that is left. "EUC-JP"
            // arrives here as "eucjp".
            if (s.substr(0, blank) == n) return o.code;
            s = blank == std::string_view::npos ? std::string_view() : s.substr(blank + 1);
        }
    }
    return kcodesjis; // Shift_JIS, SJIS, CP932, Windows-31J, and all the rest
}

std::string dispname(const char *name) {
    if (!name) return {};
    if (!outcodeof(settings.kcode).utf8) return name;
    std::string out;
    if (utf8tosjis(name, out)) return out;
    // The whole name did not convert, so it is redone character by character, without anything the
    // failed try left in out.
    out.clear();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
    while (*p) {
        size_t len = *p < 0x80             ? 1
                     : (*p & 0xE0) == 0xC0 ? 2
                     : (*p & 0xF0) == 0xE0 ? 3
                     : (*p & 0xF8) == 0xF0 ? 4
                                           : 1;
        size_t have = 1;
        // Stops at the first byte that continues no character, the closing NUL included. 0xE3 0x81
        // 'a' gives len 3 but have 2: one '?' for the two bytes, and 'a' is kept.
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

void jistosjis(std::string &out, int j1, int j2) {
    if (j1 & 1) {
        j2 += 0x1F;
        // 0x7F is no second byte in Shift-JIS, so the values from there on move up by one: (0x25,
        // 0x60) gives 0x7F, then 0x80, with lead 0x83.
        if (j2 > 0x7E) j2 += 1;
    } else {
        j2 += 0x7E;
    }
    int s1 = (j1 + 0xE1) / 2;
    // Leads jump from 0x9F to 0xE0, past the half-width katakana: row 0x5F gives 0xA0, which
    // becomes 0xE0.
    if (s1 > 0x9F) s1 += 0x40;
    out.push_back(static_cast<char>(s1 & 0xFF));
    out.push_back(static_cast<char>(j2 & 0xFF));
}

std::string outtext(std::string_view s, int16_t code) {
    const outcode &c = outcodeof(code);
    std::string out;
    char buf[8];
    bool shifted = false;
    // Writes an escape only when the state changes, so a run of kanji shares one pair of escapes.
    auto shift = [&](bool kanji) {
        if (!c.escapes || shifted == kanji) return;
        out += '\x1B';
        out += kanji ? '$' : '(';
        out += kanji ? settings.kanjiin : settings.kanjiout;
        shifted = kanji;
    };
    for (size_t i = 0; i < s.size() && s[i]; i++) {
        const auto l = static_cast<unsigned char>(s[i]);
        // A lead byte with nothing after it goes out as a single byte, which keeps s[++i] below
        // within the text.
        if (l < 0x81 || i + 1 >= s.size()) {
            shift(false);
            out += static_cast<char>(l);
            continue;
        }
        shift(true);
        out.append(buf, c.pair(l, static_cast<unsigned char>(s[++i]), buf));
    }
    shift(false);
    return out;
}
