// Kanji search (-m2): parses a term into reading or kanji, total stroke count
// and radical; runs one stage per criterion, each with its own files, into
// the sets R (reading or kanji), T (total strokes) and B (radical); then shows
// the entries of the first non-empty set that every other non-empty set also
// holds, matched by kanji page. Also the radical-name table and bushufind.
#include "commands/kanjisearch.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/byteorder.h"
#include "base/catalogue.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "commands/links.h"
#include "files/dat.h"
#include "files/dn.h"
#include "files/dnformat.h"
#include "files/idx.h"
#include "files/lst.h"
#include "files/sls.h"
#include "files/slsformat.h"
#include "text/codes.h"
#include "text/kana.h"
#include "text/output.h"
#include "text/searchkey.h"

// clang-format off
const bushurow bushutab[bushucount] = {
    {"あお", 234}, {"あか", 207}, {"あさ", 267}, {"あし", 209}, {"あな", 152}, {"あまい", 131},
    {"あみがしら", 167}, {"あめ", 232}, {"あめかんむり", 233}, {"あらず", 235}, {"いし", 145},
    {"いしへん", 146}, {"いたる", 179}, {"いち", 1}, {"いちた", 100}, {"いと", 164},
    {"いとがしら", 57}, {"いとへん", 165}, {"いぬ", 118}, {"いのこ", 203}, {"いる", 12},
    {"いろ", 185}, {"うお", 261}, {"うおへん", 262}, {"うかんむり", 43}, {"うけばこ", 18},
    {"うし", 117}, {"うじ", 105}, {"うす", 180}, {"うま", 251}, {"うまれる", 132}, {"うり", 195},
    {"えんにょう", 59}, {"おい", 170}, {"おうへん", 129}, {"おおがい", 243}, {"おおざと", 216},
    {"おおざと", 217}, {"おつ", 5}, {"おと", 242}, {"おに", 258}, {"おのれ", 53}, {"おんな", 40},
    {"おんなへん", 41},
    {"かい", 205}, {"かいへん", 206}, {"かおり", 249}, {"かく", 257}, {"かける", 98}, {"かぜ", 244},
    {"かた", 116}, {"かたな", 19}, {"かなえ", 277}, {"かなめがしら", 194}, {"かね", 224},
    {"かねへん", 225}, {"かのほこ", 78}, {"かみがしら", 254}, {"かめ", 284}, {"からい", 213},
    {"かわ", 51}, {"かわ", 239}, {"かわへん", 240}, {"かわら", 130}, {"かんにょう", 18},
    {"がんだれ", 28}, {"き", 96}, {"きいろ", 271}, {"きがまえ", 106}, {"きば", 154}, {"きび", 272},
    {"きへん", 97}, {"きん", 87}, {"ぎょう", 191}, {"ぎょうにんべん", 66}, {"くさ", 186},
    {"くち", 31}, {"くちへん", 32}, {"くにがまえ", 33}, {"くび", 248}, {"くらべる", 103},
    {"くるま", 211}, {"くるまへん", 212}, {"くろ", 273}, {"ぐうのあし", 149}, {"け", 104},
    {"けいがしら", 64}, {"けいがまえ", 14}, {"けいさんかんむり", 8}, {"けものへん", 119},
    {"げん", 127}, {"こ", 42}, {"こころ", 76}, {"こざと", 228}, {"こざとへん", 229},
    {"ことば", 199}, {"こめ", 162}, {"こめへん", 163}, {"ころも", 192}, {"ころもへん", 193},
    {"こん", 184}, {"ごんべん", 200},
    {"さけのとり", 218}, {"さじ", 23}, {"さと", 221}, {"さむらい", 36}, {"さら", 140},
    {"さんずい", 108}, {"さんづくり", 65}, {"しか", 265}, {"しかして", 171}, {"しかばね", 47},
    {"しきがまえ", 61}, {"した", 181}, {"しめす", 147}, {"しめすへん", 148}, {"しょうへん", 115},
    {"しょく", 246}, {"しょくへん", 247}, {"しろ", 138}, {"しん", 197}, {"しんにょう", 215},
    {"じゅう", 25}, {"じゅうまた", 82}, {"すでのつくり", 89}, {"すん", 44}, {"せい", 281},
    {"た", 134}, {"たかい", 253}, {"たくみ", 52}, {"たけ", 161}, {"たつ", 153}, {"たつ", 214},
    {"たに", 201}, {"たま", 128}, {"だい", 39}, {"ち", 190}, {"ち", 274}, {"ちいさい", 45},
    {"ちから", 21}, {"ちち", 113}, {"ちょう", 226}, {"ちょう", 256}, {"つき", 93}, {"つきへん", 94},
    {"つくえ", 17}, {"つち", 34}, {"つちへん", 35}, {"つつみがまえ", 22}, {"つづみ", 278},
    {"つの", 198}, {"つめ", 112}, {"て", 80}, {"てつ", 48}, {"てへん", 81}, {"てん", 3},
    {"とう", 255}, {"とびら", 79}, {"とぶ", 245}, {"とます", 86}, {"とまた", 83}, {"とめる", 99},
    {"とら", 187}, {"とり", 263}, {"とりへん", 219},
    {"なかれ", 102}, {"なめしがわ", 259}, {"に", 7}, {"にく", 176}, {"にじゅうあし", 60},
    {"にすい", 16}, {"にち", 90}, {"にら", 241}, {"にんにょう", 11}, {"にんべん", 10},
    {"ねずみ", 279}, {"の", 4}, {"のぎ", 150}, {"のぎへん", 151}, {"のごめ", 220}, {"のぶん", 84},
    {"は", 282}, {"はこがまえ", 24}, {"はしる", 208}, {"はち", 13}, {"はつがしら", 137},
    {"はな", 280}, {"はね", 169}, {"はねぼう", 6}, {"はは", 102}, {"はば", 54}, {"はばへん", 55},
    {"ひ", 109}, {"ひき", 135}, {"ひつじ", 168}, {"ひと", 9}, {"ひとあし", 11}, {"ひのかわ", 139},
    {"ひへん", 91}, {"ひへん", 110}, {"ひらび", 92}, {"ふし", 27}, {"ふで", 175}, {"ふね", 183},
    {"ふゆがしら", 37}, {"ふるとり", 231}, {"ぶん", 85}, {"べん", 276}, {"ほう", 88}, {"ほこ", 143},
    {"ほす", 56}, {"ほとぎ", 166}, {"ほね", 252}, {"ぼう", 2}, {"ぼく", 26},
    {"まげあし", 46}, {"ます", 182}, {"また", 30}, {"まだれ", 58}, {"まめ", 202}, {"み", 210},
    {"みず", 107}, {"みずから", 178}, {"みみ", 173}, {"みみへん", 174}, {"みる", 196}, {"む", 29},
    {"むぎ", 266}, {"むし", 188}, {"むしへん", 189}, {"むじな", 204}, {"め", 141}, {"めへん", 142},
    {"めめ", 114}, {"めん", 238}, {"もちいる", 133}, {"もん", 227},
    {"や", 144}, {"やく", 285}, {"やま", 49}, {"やまいだれ", 136}, {"やまへん", 50}, {"ゆうべ", 38},
    {"ゆみ", 62}, {"ゆみへん", 63}, {"よつてん", 111},
    {"らいすき", 172}, {"りっしんべん", 77}, {"りっとう", 20}, {"りゅう", 283}, {"るまた", 101},
    {"れいづくり", 230}, {"ろ", 264},
    {"わかんむり", 15},
};
// clang-format on

namespace {

constexpr int headwidth = lstheadsize; // headword column of the listings
constexpr long maxstrokes = dnmaxstrokes;
constexpr long maxradicalstrokes = dnmaxradicalstrokes;
constexpr int maxradical = slsmaxradical;
// Longer than every radical name.
constexpr size_t namemax = 31;

// Copies of the list records that one criterion found.
using hitset = std::vector<lstrec>;

struct query {
    bool haskey = false;
    std::string key; // the key searchkey gave
    int kind = matchexact;
    bool iskanji = false;
    int strokes = 0;        // 0: not given
    int radicalstrokes = 0; // 0: not given
    int radical = 0;        // radical number, 0: not given
    const char *bushuname = nullptr;
};

// What every stage works with.
struct stagectx {
    session &s;
    const request &rq;
    resultwriter &out;
    bool listonly() const { return rq.mode == resultmode::heads; }
    bool idxonly() const { return rq.mode == resultmode::keys; }
};

// A decimal integer as the term gives it: an optional sign and the leading
// digits; no digits read as 0. Long digit strings stop growing, far beyond
// every range the fields allow.
long readnum(const char *s) {
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    long v = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        if (v <= 99999999L) v = v * 10 + (*s - '0');
    return neg ? -v : v;
}

bool isdigitc(char c) {
    return c >= '0' && c <= '9';
}

void putlisthead(resultwriter &out) {
    out.columns(resultcols::heads);
}

// The headword and the arguments that display its entry; a headword field
// without a NUL gives its 42 bytes and nothing beyond.
void putline(const lstrec &rec, resultwriter &out) {
    out.headline(lstheadword(rec), static_cast<long>(lstkanjipage(rec)), 0, true);
}

// A stage's closing lines.
void putclosing(uint64_t n, resultwriter &out) {
    out.closing(n, n > 0);
}

void lstmissing(const std::string &key, resultwriter &out) {
    out.failf("LST: \"%s\"が見つかりません\n", key.c_str());
}

// The element numbers that the file at path has room for. In a sound file
// every list has a place of its own, so a stage whose lists add up to more
// reads lists that share their numbers (a damaged file, whose total can be a
// product of two lists): it is refused like a set that cannot be had.
uint64_t numroom(const path_t &path, msgsink &msgs) {
    rofile f;
    if (!f.open(pathptr(path), &msgs)) {
        // Its reader has opened the file: only the system fails it now.
        readfail(pathptr(path), &msgs);
        return 0;
    }
    const int64_t size = f.size();
    return size > 0 ? static_cast<uint64_t>(size) / 4 : 0;
}

void append(hitset &s, const lstrec &rec, const stagectx &c) {
    s.push_back(rec);
    if (c.listonly()) putline(rec, c.out);
}

// The first field separator at or after from. In a term typed in JIS a '/'
// between ESC $ and ESC ( is the second byte of a character (く is 24 2F),
// not a separator.
size_t findslash(const std::string &s, size_t from, int16_t code) {
    if (!outcodeof(code).escapes) return s.find('/', from);
    bool inkanji = false;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == 0x1B && i + 1 < s.size()) {
            if (s[i + 1] == '$')
                inkanji = true;
            else if (s[i + 1] == '(')
                inkanji = false;
            i += 2; // the escape's final character
        } else if (s[i] == '/' && !inkanji && i >= from) {
            return i;
        }
    }
    return std::string::npos;
}

// Fields 2 and 3 first, then the reading or kanji of field 1; false for a
// term that is malformed or gives no criterion (the caller refuses it).
bool parseterm(const char *term, query &q, session &s, const request &rq, msgsink &msgs) {
    const std::string copy = term;
    const size_t s1 = findslash(copy, 0, rq.code);
    const std::string f1 = copy.substr(0, s1);
    std::string f2, f3;
    bool has3 = false;
    if (s1 != std::string::npos) {
        const size_t s2 = findslash(copy, s1 + 1, rq.code);
        f2 = copy.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1);
        if (s2 != std::string::npos) {
            has3 = true;
            f3 = copy.substr(s2 + 1);
        }
    }

    const long strokes = readnum(f2.c_str());
    if (strokes < 0 || strokes > maxstrokes) return false;
    q.strokes = static_cast<int>(strokes);

    if (has3) {
        if (isdigitc(f3[0])) {
            const long n = readnum(f3.c_str());
            if (n > maxradicalstrokes) return false;
            q.radicalstrokes = static_cast<int>(n);
        } else {
            // A name is taken as typed, except that UTF-8 input (which no
            // radical name could match as it stands) is converted first.
            const char *field = f3.c_str();
            std::string converted;
            if (outcodeof(rq.code).utf8) {
                if (!tosjis(field, rq.code, converted)) return false;
                field = converted.c_str();
            }
            const char *name = nullptr;
            const int n = bushufind(s.key, field, name);
            if (n < 1 || n > maxradical) return false;
            q.radical = n;
            q.bushuname = name;
        }
    }

    if (!f1.empty()) {
        int kind = matchexact;
        if (const char *k = searchkey(s.key, f1.c_str(), kind, rq.code, msgs)) {
            q.haskey = true;
            // The reading index's keys are hiragana (ショク is filed as しょく).
            q.key = tohira(k);
            q.kind = kind;
        }
    }
    if (!q.haskey && q.strokes == 0 && q.radicalstrokes == 0 && q.radical == 0) return false;
    if (q.haskey && q.kind == matchsuffix) return false;
    q.iskanji = q.haskey && static_cast<unsigned char>(q.key[0]) >= 0x88;
    return true;
}

void putheading(const query &q, const request &rq, resultwriter &out) {
    resultheading h;
    h.op = resultop::kanji;
    h.mode = rq.mode;
    h.data = menutab[menukanji].title;
    if (q.haskey) {
        h.key = q.key.c_str();
        h.match = q.kind;
        h.iskanji = q.iskanji;
    }
    h.strokes = q.strokes;
    h.radicalstrokes = q.radicalstrokes;
    h.radical = q.radical;
    if (q.radical > 0) h.bushuname = q.bushuname;
    out.heading(h);
}

// Stage R1: the first record of the radical list whose headword begins with
// the key's first character.
int stagekanji(const query &q, hitset &r, const stagectx &c) {
    resultwriter &out = c.out;
    termfiles files(c.s);
    if (files.lst(pathptr(c.s.paths.bushulst)) != 0) return -1;
    out.kanjiset(resultset::kanji);
    const char *key = q.key.c_str(); // at least one byte and its NUL
    lstrec rec;
    for (int flag = 0; lstnext(c.s.readers.lst, flag, rec) == 0; flag = 1) {
        if (rec.raw[0] != static_cast<unsigned char>(key[0]) ||
            rec.raw[1] != static_cast<unsigned char>(key[1]))
            continue;
        r.push_back(rec);
        if (c.listonly()) {
            putlisthead(out);
            putline(rec, out);
            putclosing(1, out);
        }
        break;
    }
    return 0;
}

// Stage R2: the reading index, by exact or prefix match.
int stagereading(const query &q, hitset &r, const stagectx &c) {
    resultwriter &out = c.out;
    const located &at = c.s.paths;
    idxreader &ix = c.s.readers.idx;
    lstreader &ls = c.s.readers.lst;
    const bool keys = c.idxonly();
    termfiles files(c.s);
    if (files.idx(pathptr(at.idx), pathptr(at.lst)) != 0) return -1;
    if (!keys && files.lst(pathptr(at.lst)) != 0) return -1;
    out.kanjiset(resultset::reading);
    if (keys)
        out.columns(resultcols::keys);
    else if (c.listonly())
        putlisthead(out);

    const char *key = q.key.c_str();
    uint64_t count = 0;
    numlist list;
    lstrec rec;
    if (q.kind == matchexact) {
        if (idxfind(ix, key, list) == 0) {
            if (keys) {
                out.keyline(key, static_cast<long>(list.size()));
                count = 1;
            } else {
                bool room = true;
                try {
                    r.reserve(list.size());
                } catch (const std::exception &) {
                    room = false; // R stays empty
                }
                if (room) {
                    // An unreadable record ends this list.
                    for (uint32_t n : list) {
                        if (lstread(ls, n, rec) != 0) {
                            lstmissing(q.key, out);
                            break;
                        }
                        append(r, rec, c);
                    }
                    count += list.size();
                }
            }
        }
    } else {
        const char *found = nullptr;
        const uint64_t room = keys ? 0 : numroom(at.idx, c.s.msgs());
        for (int next = 0; idxprefix(ix, key, next, found, list) == 0; next = 1) {
            if (keys) {
                out.keyline(found, static_cast<long>(list.size()));
                count += 1;
            } else {
                count += list.size();
                if (count > room) return -1;
            }
        }
        if (!keys) {
            r.reserve(count);
            for (int next = 0; idxprefix(ix, key, next, found, list) == 0; next = 1) {
                for (uint32_t n : list) {
                    if (lstread(ls, n, rec) != 0) {
                        lstmissing(q.key, out);
                        continue;
                    }
                    append(r, rec, c);
                }
            }
        }
    }
    if (keys || c.listonly()) putclosing(count, out);
    return 0;
}

// Stage T: the stroke index's list for the total stroke count.
int stagestrokes(const query &q, hitset &t, const stagectx &c) {
    resultwriter &out = c.out;
    termfiles files(c.s);
    if (files.open(filekind::dn, pathptr(c.s.paths.strokeidx)) != 0) return -1;
    if (files.lst(pathptr(c.s.paths.strokelst)) != 0) return -1;
    out.kanjiset(resultset::strokes);
    if (c.listonly()) putlisthead(out);

    numlist list;
    if (dnitem(c.s.readers.dn, static_cast<uint32_t>(q.strokes), list) == 0) {
        if (list.empty()) {
            out.notef("DN: 総画数%dの項目はありません\n", q.strokes);
        } else {
            t.reserve(list.size());
            lstrec rec;
            for (uint32_t n : list) {
                if (lstread(c.s.readers.lst, n, rec) != 0) {
                    out.failf("LST: 総画数%dの項目が見つかりません\n", q.strokes);
                    continue;
                }
                append(t, rec, c);
            }
        }
    }
    if (c.listonly()) putclosing(t.size(), out);
    return 0;
}

// Stage B1: every radical with the radical stroke count, and the kanji of each.
int stageradicalstrokes(const query &q, hitset &b, const stagectx &c) {
    resultwriter &out = c.out;
    readerset &rs = c.s.readers;
    termfiles files(c.s);
    if (files.open(filekind::dn, pathptr(c.s.paths.bushuidx)) != 0) return -1;
    if (files.open(filekind::sls, pathptr(c.s.paths.bushusls1)) != 0) return -1;
    if (files.lst(pathptr(c.s.paths.bushulst)) != 0) return -1;
    out.kanjiset(resultset::radicalstrokes);
    if (c.listonly()) putlisthead(out);

    numlist radicals;
    if (dnitem(rs.dn, static_cast<uint32_t>(q.radicalstrokes), radicals) == 0) {
        if (radicals.empty()) {
            out.notef("DN: 部首画数%dの項目はありません\n", q.radicalstrokes);
        } else {
            // The size of B from the lists as read (the reader has checked
            // each against the file), summed wide and held to the file's room.
            numlist list;
            uint64_t size = 0;
            const uint64_t room = numroom(c.s.paths.bushusls1, c.s.msgs());
            for (uint32_t n : radicals) {
                if (slsitem(rs.sls, n, list) != 0) {
                    out.failf("SLS: 部首画数%dの項目が見つかりません\n", q.radicalstrokes);
                    continue;
                }
                size += list.size();
                if (size > room) return -1;
            }
            if (size > b.max_size()) return -1;
            b.reserve(static_cast<size_t>(size));
            lstrec rec;
            for (uint32_t n : radicals) {
                if (slsitem(rs.sls, n, list) != 0) continue;
                for (uint32_t e : list)
                    if (lstread(rs.lst, e, rec) == 0) append(b, rec, c);
            }
        }
    }
    if (c.listonly()) putclosing(b.size(), out);
    return 0;
}

// Stage B2: the kanji of one radical.
int stageradical(const query &q, hitset &b, const stagectx &c) {
    resultwriter &out = c.out;
    readerset &rs = c.s.readers;
    termfiles files(c.s);
    if (files.open(filekind::sls, pathptr(c.s.paths.bushusls1)) != 0) return -1;
    if (files.lst(pathptr(c.s.paths.bushulst)) != 0) return -1;
    out.kanjiset(resultset::radical);
    if (c.listonly()) putlisthead(out);

    numlist list;
    if (slsitem(rs.sls, static_cast<uint32_t>(q.radical), list) == 0) {
        b.reserve(list.size());
        lstrec rec;
        for (uint32_t n : list) {
            if (lstread(rs.lst, n, rec) != 0) {
                out.failf("LST: 部首番号%dの項目が見つかりません\n", q.radical);
                continue;
            }
            append(b, rec, c);
        }
    }
    if (c.listonly()) putclosing(b.size(), out);
    return 0;
}

bool haspage(const hitset &s, int32_t page) {
    for (const lstrec &rec : s)
        if (lstkanjipage(rec) == page) return true;
    return false;
}

// The entries of the primary set that the other non-empty sets also hold,
// in the primary set's order; a page found twice there is shown twice.
int display(const hitset &r, const hitset &t, const hitset &b, const stagectx &c) {
    resultwriter &out = c.out;
    session &s = c.s;
    long shown = 0;
    if (!r.empty() || !t.empty() || !b.empty()) {
        termfiles files(s);
        if (files.dat(pathptr(s.paths.dat)) != 0) return -1;
        const hitset &primary = !r.empty() ? r : !t.empty() ? t : b;
        for (const lstrec &rec : primary) {
            const int32_t p = lstkanjipage(rec);
            if (&primary == &r) {
                if (!t.empty() && !haspage(t, p)) continue;
                if (!b.empty() && !haspage(b, p)) continue;
            } else if (&primary == &t) {
                if (!b.empty() && !haspage(b, p)) continue;
            }
            if (out.enough()) {
                shown++;
                continue;
            }
            // The kanji page is the entry's page as it stands, -1 included.
            const auto page = static_cast<uint32_t>(p);
            if (dattext(s.readers.dat, page, 0, s.entry) != 0) {
                const std::string head(lstheadword(rec));
                out.failf("DAT: \"%s\"が見つかりません\n", head.c_str());
                continue;
            }
            out.entry({lstheadword(rec), {page, 0}, s.entry.c_str(), {}, true});
            showlinks(files, page, 0, s.entry.c_str(), out);
            shown++;
        }
    }
    out.closing(static_cast<uint64_t>(shown), false);
    return 0;
}

int search(const query &q, const stagectx &c) {
    hitset r, t, b;
    if (q.haskey) {
        if ((q.iskanji ? stagekanji(q, r, c) : stagereading(q, r, c)) != 0) return -1;
    }
    if (!c.idxonly()) {
        if (q.strokes > 0 && stagestrokes(q, t, c) != 0) return -1;
        if (q.radicalstrokes > 0 && stageradicalstrokes(q, b, c) != 0) return -1;
        if (q.radical > 0 && stageradical(q, b, c) != 0) return -1;
    }
    if (c.idxonly() || c.listonly()) return 0;
    // A criterion given that found nothing leaves no kanji that every
    // criterion agrees on; one not given restricts nothing.
    if ((q.haskey && r.empty()) || (q.strokes > 0 && t.empty()) ||
        ((q.radicalstrokes > 0 || q.radical > 0) && b.empty()))
        return display({}, {}, {}, c);
    return display(r, t, b, c);
}

} // namespace

int kanjisearch(const char *term, session &s, const request &rq, resultwriter &out) {
    if (!term) return -1;
    query q;
    if (!parseterm(term, q, s, rq, out)) return termrefused;
    putheading(q, rq, out);
    try {
        return search(q, {s, rq, out});
    } catch (const std::exception &) { // no memory for a set
        return -1;
    }
}

int bushufind(keystate &ks, const char *field, const char *&name) {
    if (!field) return -1;
    if (field[0] == '.') {
        const long n = readnum(field + 1);
        for (const bushurow &row : bushutab) {
            if (row.number == n) {
                name = row.name;
                return row.number;
            }
        }
        return 0;
    }
    // As typed: the radical field is not converted from the input code.
    const char *t = tokana(ks, field);
    if (!t) return 0;
    const size_t n = std::strlen(t);
    if (n > namemax) return 0; // longer than every name
    for (const bushurow &row : bushutab) {
        if (ustrncmp(row.name, t, static_cast<uint16_t>(n)) == 0) {
            name = row.name;
            return row.number;
        }
    }
    return 0;
}
