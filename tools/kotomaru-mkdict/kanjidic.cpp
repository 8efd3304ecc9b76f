// KANJIDIC importer: one kanji per line "K JIS U.. B.. S.. readings {meaning}",
// each becoming a kanji entry with its on and kun readings as index keys,
// its stroke count, and its classical radical mapped onto the radical list.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "import.h"
#include "importcommon.h"
#include "radicals.h"
#include "sjis.h"

namespace {

// The tokens of a line; a {…} meaning is one token, braces removed.
std::vector<std::string> tokens(std::string_view u, std::vector<std::string> &meanings) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < u.size()) {
        while (i < u.size() && u[i] == ' ')
            i++;
        if (i >= u.size()) break;
        if (u[i] == '{') {
            size_t close = u.find('}', i);
            // An unclosed brace takes the rest of the line as its meaning; i then lands past the
            // end and the loop stops.
            if (close == std::string::npos) close = u.size();
            meanings.emplace_back(u.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        size_t e = u.find(' ', i);
        if (e == std::string::npos) e = u.size();
        out.emplace_back(u.substr(i, e - i));
        i = e;
    }
    return out;
}

// Accepts a token only if the tag is followed by a whole decimal number: with tag 'S', "S7" gives
// 7, while "S" and "S7a" fail and leave *n alone.
bool number(const std::string &t, char tag, long *n) {
    if (t.size() < 2 || t[0] != tag) return false;
    char *end;
    long v = std::strtol(t.c_str() + 1, &end, 10);
    if (*end) return false;
    *n = v;
    return true;
}

// A kun reading for display: the okurigana after '.' in parentheses.
std::string showkun(const std::string &r) {
    // A byte search is enough in Shift-JIS, since '.' (0x2E) lies below the range of second bytes.
    // "あ.ける" becomes "あ（ける）".
    size_t dot = r.find('.');
    if (dot == std::string::npos) return r;
    return r.substr(0, dot) + "（" + r.substr(dot + 1) + "）";
}

std::string joined(const std::vector<std::string> &v, const char *sep) {
    std::string out;
    for (const std::string &s : v)
        out += (out.empty() ? "" : sep) + s;
    return out;
}

// Carries the sort keys beside the entry, as the JIS code is otherwise kept only as text in the
// body.
struct sorted {
    int radical, strokes;
    long jis;
    kanjientry k;
};

} // namespace

// Entries gather in got and reach d only after the whole file has been read, so a failed or
// interrupted import leaves d.kanji as it was.
bool importkanjidic(const std::string &path, dictionary &d) {
    importstats st;
    std::vector<sorted> got;
    bool ok = eachline(path, "kanjidic", st, [&](long no, std::string_view euc) {
        srcpos at{path, no};
        std::string u;
        if (!euctou8(euc, u)) return skipline(st, at, "not EUC-JP text");
        if (u[0] == '#') {
            if (no == 1) {
                std::string rest = u.substr(1);
                size_t s = 0;
                while (s < rest.size()) {
                    size_t e = rest.find('/', s);
                    if (e == std::string::npos) e = rest.size();
                    std::string part = rest.substr(s, e - s);
                    if (part.find("Copyright") != std::string::npos)
                        addcredit(tosjissubst(part, st));
                    s = e + 1;
                }
            }
            return;
        }
        std::vector<std::string> meanings;
        std::vector<std::string> t = tokens(u, meanings);
        if (t.size() < 2) return skipline(st, at, "not a KANJIDIC line");
        std::string kanji;
        char32_t bad;
        // Shift-JIS kanji are two bytes with a lead byte from 0x88 up; the kana, with leads 0x82
        // and 0x83, are refused, as is a token of several characters.
        if (!tosjisstrict(t[0], kanji, &bad) || kanji.size() != 2 ||
            static_cast<unsigned char>(kanji[0]) < 0x88)
            return skipline(st, at, "the line does not begin with a kanji");
        long jis = std::strtol(t[1].c_str(), nullptr, 16);
        long classical = 0, strokes = 0, grade = 0, v;
        std::string unicode;
        std::vector<std::string> on, kun, nanori;
        int mode = 0; // 0 readings, 1 name readings (T1), 2 radical names (T2)
        for (size_t i = 2; i < t.size(); i++) {
            const std::string &tk = t[i];
            // The mode holds until the next T token. Names under T2 match neither branch below and
            // are dropped.
            if (tk == "T1" || tk == "T2") {
                mode = tk[1] - '0';
                continue;
            }
            if (number(tk, 'B', &v))
                classical = v;
            else if (number(tk, 'S', &v) && strokes == 0)
                strokes = v;
            else if (number(tk, 'G', &v))
                grade = v;
            else if (tk[0] == 'U' && tk.size() > 1) {
                unicode = tk.substr(1);
                for (char &c : unicode)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
            }
            // Readings start with a non-ASCII byte in UTF-8, or with '-' before the kana; other
            // ASCII tokens are codes, whether used above or not.
            if (static_cast<unsigned char>(tk[0]) < 0x80 && tk[0] != '-') continue;
            std::string r;
            if (!tosjisstrict(tk, r, &bad) || !iskanaword(r, true)) continue;
            if (mode == 1) {
                nanori.push_back(r);
            } else if (mode == 0) {
                size_t k = r[0] == '-' ? 1 : 0;
                // The first kana decides the list, after a leading '-' if there is one: lead byte
                // 0x83 is katakana, so an on reading, while hiragana has 0x82 and goes to kun.
                bool katakana = k + 1 < r.size() && static_cast<unsigned char>(r[k]) == 0x83;
                (katakana ? on : kun).push_back(r);
            }
        }
        int radical = classicalradical(int(classical));
        // The layout uses radical - 1 as an index, so an entry with radical 0 must not get
        // through.
        if (radical == 0) return skipline(st, at, "no classical radical (B field)");
        // The layout also indexes by strokes - 1 and widens its stroke table to the largest count,
        // so the range is held to 1 to 99.
        if (strokes <= 0 || strokes > 99) return skipline(st, at, "no stroke count (S field)");

        kanjientry k;
        k.strokes = int(strokes);
        k.radical = radical;
        k.forms = classicalforms(int(classical));
        // On and kun readings with the same hirakey form share one key, so the entry is not
        // indexed twice under it.
        for (const auto *list : {&on, &kun}) {
            for (const std::string &r : *list) {
                std::string key = hirakey(r);
                if (!key.empty() &&
                    std::find(k.readkeys.begin(), k.readkeys.end(), key) == k.readkeys.end())
                    k.readkeys.push_back(key);
            }
        }
        std::vector<std::string> headreads;
        for (const auto *list : {&on, &kun})
            for (const std::string &r : *list) {
                std::string h = list == &on ? r : hirakey(r);
                if (std::find(headreads.begin(), headreads.end(), h) == headreads.end())
                    headreads.push_back(h);
            }
        // On readings come first, so they crowd out kun ones: three on and two kun leave three and
        // one. The body below still lists them all.
        if (headreads.size() > 4) headreads.resize(4);
        k.headline = headreads.empty() ? kanji : kanji + "【" + joined(headreads, "・") + "】";

        std::string &x = k.body.text;
        k.body.where = at;
        // The headline has to be the first line of the body, because the layout takes the text up
        // to the first '\r' as the head.
        x = k.headline + "\r";
        if (!on.empty()) x += "音読み　" + joined(on, "　") + "\r";
        if (!kun.empty()) {
            std::vector<std::string> ks;
            for (const std::string &r : kun)
                ks.push_back(showkun(r));
            x += "訓読み　" + joined(ks, "　") + "\r";
        }
        if (!nanori.empty()) x += "名乗り　" + joined(nanori, "　") + "\r";
        x += "総画数　" + std::to_string(strokes) + "\r";
        x += "部首　" + radicallabel(radical) + "（." + std::to_string(radical) + "）\r";
        // Grade 0 (no G field), 7 and anything above 10 add no line.
        if (grade >= 1 && grade <= 6)
            x += "区分　教育漢字（第" + std::to_string(grade) + "学年）\r";
        else if (grade == 8)
            x += "区分　常用漢字\r";
        else if (grade == 9 || grade == 10)
            x += "区分　人名用漢字\r";
        if (!meanings.empty()) {
            // Converted before the cut because the limit of 1000 is in Shift-JIS bytes;
            // substitutions in the part cut off are therefore still counted.
            std::string m = tosjissubst(joined(meanings, "; "), st);
            x += "英語　" + sjiscut(m, 1000) + "\r";
        }
        char codes[64];
        // A long U field is truncated by snprintf, and the '\r' is added afterwards, so the line
        // end survives. JIS 3021 with U4e9c gives "JIS 3021  Unicode U+4E9C".
        std::snprintf(codes, sizeof codes, "JIS %04lX  Unicode U+%s", jis, unicode.c_str());
        x += std::string(codes) + "\r";
        got.push_back({radical, int(strokes), jis, std::move(k)});
    });
    if (!ok) return false;
    // This order sets the page numbers, as the layout gives each kanji its own page in the order
    // of d.kanji. Radical 9 with 7 strokes comes before radical 10 with 4; the JIS code settles
    // ties.
    std::stable_sort(got.begin(), got.end(), [](const sorted &a, const sorted &b) {
        if (a.radical != b.radical) return a.radical < b.radical;
        if (a.strokes != b.strokes) return a.strokes < b.strokes;
        return a.jis < b.jis;
    });
    // Appends, so the sort holds within one file and not across several imports.
    for (sorted &s : got)
        d.kanji.push_back(std::move(s.k));
    importsummary("kanjidic", path, st, long(got.size()), "kanji");
    return true;
}
