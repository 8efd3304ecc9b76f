// Seed inputs of the fuzz targets, made with the project's own writers from
// the small descriptions below; texts are given as hex, or as u8 literals for
// the compiler's inputs, so that they are the same bytes whatever the compiler
// does with ordinary string literals.
#include <algorithm>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "files/dat.h"
#include "files/datwrite.h"
#include "files/dhlinkwrite.h"
#include "files/dnwrite.h"
#if KOTOMARU_FTS
#include "files/ftswrite.h"
#endif
#include "files/idxwrite.h"
#include "files/infwrite.h"
#include "files/lstwrite.h"
#include "files/slswrite.h"
#include "harness.h"
#include "kotomaru-mkdict/sjis.h"
#include "text/gaiji.h"

namespace {

// Bytes from hex digits; anything else is ignored: x("82A0 0d").
std::string x(const char *hex) {
    std::string out;
    // Holds the high digit still waiting for its low one, or -1 when none waits. Pairing goes by
    // digits alone, so "82A0 0d" gives the bytes 82 A0 0D and a space may fall even inside a pair.
    int hi = -1;
    for (const char *p = hex; *p; p++) {
        char c = *p;
        int v = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (v < 0) continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<char>(hi * 16 + v));
            hi = -1;
        }
    }
    // An odd last digit is still waiting in hi here and is dropped, so a lone half byte adds
    // nothing.
    return out;
}

// The hiragana a (0x82 0x9F) onwards: n two-byte kana from index i.
std::string kana(int i, int n) {
    std::string s;
    for (int k = 0; k < n; k++) {
        s.push_back('\x82');
        // The modulus keeps the second byte within 0x9F to 0xF1, the 83 hiragana of this Shift-JIS
        // row. Index 82 gives 0xF1 and index 83 wraps to 0x9F, so any index that is not negative
        // gives valid kana.
        s.push_back(static_cast<char>(0x9F + (i + k) % 83));
    }
    return s;
}

// Index entries whose keys are the kana strings built from seeds, sorted as
// the leaf level must be (std::string orders bytes as unsigned, prefixes first).
std::vector<idxentry> keys(int n, int len, bool dupes = false) {
    std::vector<idxentry> e;
    for (int i = 0; i < n; i++) {
        // Start and length both vary with i: with len 4, i = 3 gives four kana from index 21, or 8
        // bytes. As 7 and 83 share no factor, the first kana differs among up to 83 entries, so
        // equal keys come only from dupes.
        std::string k = kana(i * 7, 1 + i % len);
        e.push_back({k, {uint32_t(i + 1), uint32_t(2 * i + 1)}});
        // Every third key is filed a second time as an entry of its own, with a number from 100 up
        // that tells it from the first.
        if (dupes && i % 3 == 0) e.push_back({k, {uint32_t(100 + i)}});
    }
    // The stable sort leaves equal keys in the order they were pushed, so the entry numbered i + 1
    // stays ahead of its double numbered 100 + i and the seed bytes are the same on every run.
    std::stable_sort(e.begin(), e.end(),
                     [](const idxentry &a, const idxentry &b) { return a.key < b.key; });
    return e;
}

std::vector<std::string> idxseeds() {
    std::vector<std::string> s;
    s.push_back(idxbuild(keys(10, 4)));
    s.push_back(idxbuild(keys(40, 6), {20, 4}));           // three levels
    // The 60 keys run from 2 to 16 bytes, and dupes adds 20 more entries, which makes 80.
    s.push_back(idxbuild(keys(60, 8, true), {6, 3}));      // keys filling the field, equal keys
    s.push_back(idxbuild({}));                             // an empty root page
    s.push_back(idxbuild(keys(9, 2), {20, 3, 0, 0, 100})); // a header area beyond 72 bytes
    s.push_back(idxbuild(keys(16, 3), {8, 4, 20, 96}));    // slack in items and pages
    return s;
}

std::vector<std::string> lstseeds() {
    // The last seed has 7 loose bytes after what the writer made, so the reader meets a file that
    // goes on past its records.
    std::string full(42, 'A');
    return {
        lstbuild({{kana(0, 3), -1, 1, 0}, {kana(5, 2), -1, 1, 40}, {kana(9, 5), 12, 0, 0}}),
        lstbuild({}),
        lstbuild({{full, -1, 7, 3}, {"", 5, 0, 0}}),
        lstbuild({{kana(0, 1), -1, 1, 0}}) + "partial",
    };
}

// Entry text pages: CR line ends, empty lines between entries, external
// characters and link marks.
std::vector<std::string> datpagesdesc() {
    // Other seeds hold offsets counted by hand in these bytes. In the second page the entries
    // start at 0, 14 and 22, after the empty lines, and in the first at 0 and 5. A byte added or
    // taken away here means recounting the positions in infdesc and searchseeds.
    return {
        x("58 0D 59 0D 0D 5A 0D"),
        x("82A0 82A2 0D 88 9F F7 DA 20 F0 B8 0D 0D 82A4 F7 DB F7 DC 0D 0D F7 DF F7 DD F7 DE 0D"),
        "",
        x("41 0D 0D 0D"),
        x("82A0 F8 A9 F1 EE 82"), // ends on a lead byte
    };
}

std::vector<std::string> datseeds() {
    std::vector<std::string> pages = datpagesdesc();
    // A page of the largest size the format's constant allows, with a CR at offsets 50, 100 and so
    // on: the first line has 50 letters and the later ones 49. The page of 5000 letters b beside
    // it has no line end at all.
    std::string big(datmaxpage, 'a');
    for (size_t i = 50; i < big.size(); i += 50)
        big[i] = '\r';
    return {
        datbuild(pages),
        datbuild({}),
        datbuild({pages[0]}),
        datbuild({big, std::string(5000, 'b')}),
    };
}

// INF pages describing datpagesdesc(): attributes, links at the marks of
// page 2 (offsets 7, 16, 18, 22, 24, 26), headwords.
std::vector<infpagedesc> infdesc() {
    infpagedesc p1;
    p1.attrs = {{0, 1, 1}, {2, 1, 102}, {5, 2, 7}};
    p1.heads = {{"0001", 0, 1}, {"0002", 5, 1}};
    p1.headdata = {std::string(8, '\0') + kana(0, 2)};
    infpagedesc p2;
    p2.attrs = {{0, 4, 2}, {4, 2, 100}, {0, 0xFFFF, 3}};
    // Offsets 7 and 16 each carry two links, and L008 at 16 comes after the link at 26, so the
    // list is neither unique nor sorted by offset. Each link covers the two bytes of one mark, as
    // F7 DA at offset 7.
    p2.links = {{7, 2, 20003, 1, "L001"}, {7, 2, 0, 4, "L002"},      {16, 2, 0, 2, "L003"},
                {18, 2, 0, 9, "L004"},    {22, 2, 20003, 1, "L005"}, {24, 2, 0, 1, "L006"},
                {26, 2, 0, 1, "L007"},    {16, 2, 0, 9, "L008"}};
    // The last headword's length, like that of the last attribute above, is 0xFFFF and runs far
    // beyond the page's 29 bytes.
    p2.heads = {{"0001", 0, 4}, {"0002", 14, 2}, {"0003", 16, 0xFFFF}};
    p2.headdata = {std::string(8, '\0') + kana(1, 2), std::string(264, 'h')};
    infpagedesc p3;
    infpagedesc p4;
    p4.links = {{0, 1, 20003, 2, "ABCD"}};
    p4.attrs = {{3, 1, 5}};
    // The order pairs each description with the DAT page at the same place, five of each; p3
    // describes nothing and serves for both the third and the fifth page.
    return {p1, p2, p3, p4, p3};
}

std::vector<std::string> infseeds() {
    std::vector<infpagedesc> d = infdesc();
    std::string dat = datbuild(datpagesdesc());
    // The second pair cuts both files down to the page with the link marks. In the third the INF
    // describes no pages while the DAT has all five, so the two files disagree on the page count.
    return {
        fuzzpair(infbuild(d), dat),
        fuzzpair(infbuild({d[1]}), datbuild({datpagesdesc()[1]})),
        fuzzpair(infbuild({}), dat),
        fuzzpair(infbuild(d), ""),
    };
}

// A main dictionary: keys leading to records, records naming entries of
// the DAT pages of datpagesdesc().
std::vector<std::string> searchseeds() {
    std::vector<idxentry> e = keys(12, 3);
    // The first number stays within 1 to 7, the count of records in the LST below, and the second
    // within 1 to 3: entry 8 gets 2 and 3. Adding or removing records calls for a new modulus.
    for (size_t i = 0; i < e.size(); i++)
        e[i].nums = {uint32_t(i % 7 + 1), uint32_t(i % 3 + 1)};
    // Number 99 lies beyond the seven records, a hit that leads nowhere. The key can be appended
    // after the sort because 0xFF is above the 0x82 that starts each kana key.
    e.push_back({"\xff\xfe", {99}});
    // The positions name the entry starts of the first two DAT pages, 0 and 5, then 0, 14 and 22.
    // The last record points at page 9 of a DAT with five pages.
    std::string lst = lstbuild({{kana(0, 3), -1, 1, 0},
                                {kana(5, 2), -1, 1, 5},
                                {kana(9, 5), -1, 2, 0},
                                {kana(2, 2), -1, 2, 14},
                                {kana(3, 1), -1, 2, 22},
                                {kana(4, 2), 4, 0, 0},
                                {kana(6, 2), -1, 9, 9}});
    std::string dat = datbuild(datpagesdesc());
    return {
        fuzztriple(idxbuild(e, {20, 4}), lst, dat),
        fuzztriple(idxbuild(e), lst, dat),
        fuzztriple(idxbuild(e, {20, 4}), lst, ""),
    };
}

std::vector<std::string> dhlinkseeds() {
    // The last seed is plain text that no writer made, for a file that is no table at all.
    return {dhlinkbuild({"ABCD", "12345678", "", "ABCDEFGHIJ"}), dhlinkbuild({"A"}), "short"};
}

std::vector<std::string> dnseeds() {
    return {
        dnbuild({{1, 2, 3}, {}, {5}, {7, 8}}),
        dnbuild({{1}, {2, 3, 4, 5}}, 16),
        dnbuild({}),
    };
}

std::vector<std::string> slsseeds() {
    // The lists hold two numbers, none and one in the first seed; the second has two items under
    // the same key; the last has a key of 20 letters and 4 loose bytes after the file.
    return {
        slsbuild({{kana(0, 1), "aux1", {1, 2}}, {kana(1, 1), "", {}}, {kana(2, 4), "xx", {3}}}, 8,
                 4),
        slsbuild({{"", "", {1}}, {"", "", {2, 3}}}, 0),
        slsbuild({}, 4),
        slsbuild({{std::string(20, 'L'), "", {9}}}, 20, 0) + "tail",
    };
}

std::vector<std::string> gaijiseeds() {
    // The built-in table is joined one entry to a line, so the reader also gets the program's own
    // list as an external file.
    std::string builtin;
    for (const char *e : builtingaiji) {
        builtin += e;
        builtin += '\n';
    }
    // The other seeds mix good lines with codes that are out of place, too short or run into their
    // text, lines that start with a blank, CR LF ends and very long fields. The last two end
    // without a newline, one of them after half a code.
    return {
        "f0b8\tkilogram\n; comment\n\nf8a9\tn~\tcomment\nF0B8  two spaces\n",
        "e0a1 bad\nf03f bad\nf0b8xtext\nf0b8\n leading\n\tf0b8 tab\r\nf0b9 cr\r\n",
        std::string(200, 'f') + "\n" + "f7da " + std::string(140, 'x') + "\nf0b8\t\n",
        builtin,
        "f0b8",
        "f0",
    };
}

// Headword lines: forms in brackets, parted, unclosed, long, the disc's
// external brackets, kana alone.
std::vector<std::string> spellingseeds() {
    // The third seed is Shift-JIS, with F4AE, F4B3 and F4AF where the other lines have the opening
    // bracket, the dot and the closing bracket. The fourth has empty forms between dots, a bracket
    // within a bracket and, as its last line, a lone lead byte.
    return {
        "たべる【食べる】\nまるい【丸い・円い】\nかな\nＣＤ\n",
        "あいうえおかきくけこさしすせそたちつ【食べ\nながい【一二三四五六七八九十百】\n",
        "\x82\xa0\xf4\xae\x88\x9f\xf4\xb3\x88\xa2\xf4\xaf\n",
        "あ【・亜・・阿・】\nあ【亜【阿】】\nあ【】\n\x88",
    };
}

std::vector<std::string> kanaseeds() {
    // The hex terms spell the same two kana in Shift-JIS, JIS with its escapes, EUC-JP and UTF-8,
    // most with a wildcard, as fuzzkana tries each term in every input code. Others are cut inside
    // a character, and the last joins a four-byte UTF-8 character to an overlong form and a
    // surrogate.
    return {
        "konnichiha",
        "shinbun",
        "shimbun",
        "matcha",
        "kyouto",
        "jisho",
        "fa",
        "tsathidhitwowhi",
        "kwa",
        "yekye",
        "xtultuxyala",
        "va",
        "cacicuceco",
        "honn",
        "hon'ya",
        "kan-",
        "123abc",
        "/kata/kana",
        "Tokyo",
        ".j3021",
        ".k1601",
        ".s889f",
        ".J3021.S889F",
        ".j7f21",
        ".k0000",
        ".k9501",
        ".x",
        ".j12",
        ".",
        "*",
        "**",
        "aiu*",
        "*aiu",
        "*aiueokakikukekosasisuseso",
        "!!",
        x("82A0 82A2 2A"),
        x("2A 82A0 82A2 82A4"),
        x("8196"),
        x("8196 82A0 8196"),
        x("82A0 8196"),
        x("B1 B2 FD FE FF 82"),
        x("1B 24 42 24 22 24 24 1B 28 42"),
        x("1B 24 42 24"),
        x("A4A2 A4A4 2A"),
        x("8E B1 8F A1 A1"),
        x("E3 81 82 E3 81 84 2A"),
        x("E3 81"),
        x("F0 9F 98 80 C0 AF ED A0 80"),
    };
}

std::string u8(const char8_t *s) {
    // A char8_t literal does not convert to std::string by itself. The copy ends at the first NUL,
    // so a text cannot hold one.
    return reinterpret_cast<const char *>(s);
}

// EUC-JP of UTF-8 text, by way of the compiler's Shift-JIS (JIS X 0208 only;
// a character of JIS X 0212 is spliced in as its bytes).
std::string euc(const char8_t *text) {
    std::string sj, out;
    char32_t bad;
    u8tosjis(u8(text), sj, &bad);
    for (size_t i = 0; i < sj.size(); i++) {
        unsigned l = static_cast<unsigned char>(sj[i]);
        // A last byte is handled as a single one even if it is a lead byte, which keeps the read
        // of the second byte below inside the string.
        if (sjislen(static_cast<unsigned char>(l)) == 1 || i + 1 == sj.size()) {
            // Half-width katakana are one byte in Shift-JIS but need the prefix 0x8E in EUC-JP.
            if (l >= 0xA1 && l <= 0xDF) out.push_back('\x8E');
            out.push_back(static_cast<char>(l));
            continue;
        }
        unsigned t = static_cast<unsigned char>(sj[++i]);
        // One lead byte covers two rows of 94 cells, and a second byte from 0x9F up means the
        // second of them. The lead bytes skip 0xA0 to 0xDF, hence the two bases. For 8C BE the row
        // is 11 * 2 + 2 = 24 and the cell 0xBE - 0x9E = 32, which gives B8 C0.
        unsigned row = (l < 0xA0 ? l - 0x81 : l - 0xC1) * 2 + (t >= 0x9F ? 2 : 1);
        // Second bytes skip 0x7F, so the base moves by one there: 0x7E is cell 63 and 0x80 is cell
        // 64.
        unsigned cell = t >= 0x9F ? t - 0x9E : t >= 0x80 ? t - 0x40 : t - 0x3F;
        out.push_back(static_cast<char>((row + 0x20) | 0x80));
        out.push_back(static_cast<char>((cell + 0x20) | 0x80));
    }
    return out;
}

// The bundled sample dictionary's source, where the tree is at hand.
std::string samplesource() {
    // Without KOTOMARU_SOURCE_DIR nothing is loaded and the string stays empty; sourceseeds then
    // still returns three seeds.
    std::string s;
#ifdef KOTOMARU_SOURCE_DIR
    loadfile(KOTOMARU_SOURCE_DIR "/sample/kotomaru.txt", s);
#endif
    return s;
}

std::vector<std::string> sourceseeds() {
    // The media names in the first seed must be among the files writesourcemedia makes, and one
    // bad line would keep it from the layout, which compile runs only when no error was counted.
    // compile also takes its layout options from the input's size, so a seed one byte longer is
    // laid out differently.
    std::vector<std::string> v = {
        // Every directive, markup and media kind; a BOM and CR LF line ends.
        u8(u8"\uFEFF# a comment\r\n@media media\r\n\r\n@text 3\r\n") +
            u8(u8R"(使い方の{F7A8}説明。{{括弧}} と \@ の行
\# 行頭の記号

@entry ことまる【言丸】
@read ことまる コトマル
@index 2.14 4.0 9.5
@key 7 コトマル
@key 8 ＫＯＴＯＭＡＲＵ
@key 6.1 言
言葉を{fig:ABCD}まるごと{movie:ABCD}収めた{sound:x}辞書{stroke:ABCD}の{colour:maru}{use:ABCD}名。

@entry かな
本文。

@entry ことまるじしょへんさんしつきょく【長い読み】
読みが二十バイトを超える。

@kanji 山【サン・やま】
@read サン セン やま つ.ぐ -ぐ
@strokes 3
@radical やま
やま。

@kanji 水
@read スイ みず
@strokes 4
@radical .85
みず。

@text 6
奥付
)"),
        // Errors of every kind, each in an entry of its own.
        u8(u8R"(@entry
@frob x
text outside
@read かな
@entry よみ【読み】
@index 7 99.9
@key 42 x
@strokes 3
bad {zzzz} markup {fig:toolongname} {F0}
@entry 【表記だけ】

@kanji x
@strokes 0
@radical なし
@kanji 川
@entry ok
@text 9
@media
@media /nonexistent
{unclosed
)") + "\x01\xff\xc3\n",
        samplesource(),
    };
    return v;
}

std::vector<std::string> edictseeds() {
    // The three-byte codes are joined in after the conversion because Shift-JIS cannot carry them.
    // The second seed has CR LF ends, a blank line and the same headword and reading twice.
    return {
        euc(u8"　？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English Electronic Dictionary "
            u8"Files/Copyright Electronic Dictionary Research & Development Group - 2021/\n"
            u8"言葉 [ことば] /(n) (1) language/(n) (2) word/words/(P)/\n"
            u8"コンピューター /(n) (comp) computer/(P)/\n"
            u8"ＤＮＡ [ディーエヌエー] /(n) DNA/EntL1234/\n"
            u8"一石二鳥 [いっせきにちょう] /(exp) (yoji) killing two birds with one stone/\n"
            u8"東京 [とうきょう] /(n) (geogr) T") +
            x("8FABD7") + euc(u8"ky") + x("8FABD7") +
            euc(u8" (capital)/\nbroken line\n"
                u8"猿も木から落ちる [さるもきからおちる] /(exp) (proverb) even monkeys/\n"
                u8"[ [] /\n"
                u8"語 [ご /(n) word/\n"),
        euc(u8"言葉 [ことば] /(n) language/\r\n\r\n言葉 [ことば] /(v5r,vi) (2) to say/\r\n"),
    };
}

std::vector<std::string> kanjidicseeds() {
    // Beside good lines stand one without a code, one with two stroke counts and an unclosed
    // meaning, and one whose character is a plain letter.
    return {
        euc(u8"# KANJIDIC JIS X 0208 Kanji Information File/Copyright Electronic Dictionary "
            u8"Research & Development Group - 2016/2022-08-23/\n"
            u8"亜 3021 U4e9c B1 C7 G8 S7 XJ05033 F1509 N43 ア つ.ぐ T1 や つぎ {Asia} "
            u8"{rank next}\n"
            u8"海 3324 U6d77 B85 G2 S9 F200 カイ うみ T1 あま {sea} {ocean}\n"
            u8"水 3F65 U6c34 B85 G1 S4 スイ みず みず- T2 みず {water}\n"
            u8"壊れた 行\n"
            u8"山 3B33 U5c71 B46 G1 S3 S4 サン セン やま {mountain\n"),
        euc(u8"# comment\n人 3F4D U4eba B9 G1 S2 ジン ニン ひと -り -と {person}\n"
            u8"A 0 B999 S0\n"),
    };
}

// KOTOMARU's value, then the arguments, each ended by a NUL.
std::string words(std::vector<std::string> w) {
    // fuzzoptions takes the first string as the variable's value, so an argument put first would
    // never be read as one.
    std::string s;
    for (const std::string &x : w)
        s += x + '\0';
    return s;
}

std::vector<std::string> optionsseeds() {
    // In the first seed the option loop ends at the search term, so the -x after it is not parsed.
    return {
        words({"-d/cdrom;/other/ -v", "-m2", "-i2.1", "-w40", "term", "-x"}),
        words({"", "-zd10-20", "-cj@J", "-gmy.txt", "-f2", "-r", "-l", "-p", "-b"}),
        words({"-v -w -x"}),
        words({"", "-m7"}),
        words({"", "-i2"}),
        words({"", "-q"}),
        words({"-cu", "-d" + x("E8A880") + "/,b", "-zp", "-zi5-3"}),
        words({" \t-w99999999999999999999 ", "-zD40000-50000", "-ce", "-cs"}),
    };
}

} // namespace

std::string fuzzpair(const std::string &inf, const std::string &dat) {
    std::string s;
    // Low byte first: a length of 300 becomes 2C 01. Two bytes reach only 65535, so the INF must
    // stay below 64 KB or the harness would split the input in the wrong place.
    s.push_back(static_cast<char>(inf.size() & 0xFF));
    s.push_back(static_cast<char>(inf.size() >> 8 & 0xFF));
    return s + inf + dat;
}

std::string fuzztriple(const std::string &idx, const std::string &lst, const std::string &dat) {
    std::string s;
    // Only the first two lengths are stored, each within 65535; the DAT is whatever follows the
    // LST.
    for (size_t n : {idx.size(), lst.size()}) {
        s.push_back(static_cast<char>(n & 0xFF));
        s.push_back(static_cast<char>(n >> 8 & 0xFF));
    }
    return s + idx + lst + dat;
}

// Requests as browsers and careless clients send them.
std::vector<std::string> httpseeds() {
    // The third request has a chunk extension and a trailer after the last chunk. The fourth ends
    // its lines with a bare LF and names a whole address, with a body of just the 4 bytes
    // announced. The fifth gives two lengths that disagree and asks for two ranges, the last 5
    // bytes and all from byte 1.
    return {"GET /api/search?q=%E3%81%93%E3%81%A8*&mode=headwords&limit=200 HTTP/1.1\r\n"
            "Host: 127.0.0.1:8930\r\nConnection: keep-alive\r\nAccept: */*\r\n\r\n",
            "GET /media/1/maru.fif HTTP/1.1\r\nHost: localhost:8930\r\nRange: bytes=0-9\r\n"
            "If-Range: x\r\n\r\n",
            "POST /api/info HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
            "5;a=b\r\nhello\r\n0\r\nX-T: 1\r\n\r\n",
            "GET http://[::1]:8930/ HTTP/1.0\nContent-Length: 4\n\nbody",
            "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 0, 5\r\nRange: bytes=-5,1-\r\n\r\n"};
}

#if KOTOMARU_FTS
// A full-text index of a few entries of both texts, as the build writes it.
std::vector<std::string> ftsseeds() {
    struct listsource final : ftssource {
        std::vector<ftsentry> e;
        size_t i = 0;
        // ftsbuild draws the entries through this call: 1 means out was filled, 0 that the list is
        // at its end.
        int next(ftsentry &out) override {
            if (i == e.size()) return 0;
            out = e[i++];
            return 1;
        }
    } src;
    src.e = {{0, {1, 0}, "\xE3\x81\x9F\xE3\x81\xB9\xE3\x82\x8B\n(v1) to eat\n"},
             {0, {1, 40}, "food and drink\n"},
             {0, {2, 0}, "\"quoted\" eat, eat\n"},
             {1, {1, 0}, "\xE9\xA3\x9F\neat, food\n"}};
    const std::string path = scratchdir() + "/seed.db";
    std::string bytes;
    // The index is built as a file and read back, since a seed is the content and not the path. If
    // either step fails there are no seeds, and mkseeds leaves the target's directory without
    // files.
    if (ftsbuild(path, src) != ftsbuilt || loadfile(path.c_str(), bytes) != 0) return {};
    return {bytes};
}
#endif

std::vector<std::string> fuzzseeds(const std::string &name) {
#if KOTOMARU_FTS
    if (name == "fts") return ftsseeds();
#endif
    if (name == "http") return httpseeds();
    if (name == "idx") return idxseeds();
    if (name == "lst") return lstseeds();
    if (name == "dat") return datseeds();
    // Both harnesses take the same INF-and-DAT input, so they share the seeds.
    if (name == "inf" || name == "links") return infseeds();
    if (name == "dhlink") return dhlinkseeds();
    if (name == "dn") return dnseeds();
    if (name == "sls") return slsseeds();
    if (name == "gaiji") return gaijiseeds();
    if (name == "kana") return kanaseeds();
    if (name == "search") return searchseeds();
    if (name == "source") return sourceseeds();
    if (name == "edict") return edictseeds();
    if (name == "kanjidic") return kanjidicseeds();
    if (name == "options") return optionsseeds();
    if (name == "spelling") return spellingseeds();
    // A name not listed gives an empty list and no error, so a new target needs its line above or
    // it starts without seeds.
    return {};
}
