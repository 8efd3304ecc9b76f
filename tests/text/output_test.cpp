// Output writer: kputc in the three codes at the boundary bytes, the JIS
// shift, putmsg substitution and fallbacks, puttext folding, and tosjis.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "support/testutil.h"
#include "text/gaiji.h"
#include "text/output.h"

namespace {
// Every byte of s through kputc, then the end of string.
std::string emit(const std::string &s) {
    return capture([&] {
        for (unsigned char c : s)
            kputc(c);
        kputc(0);
    });
}

std::string msg(const std::string &s) {
    return capture([&] { putmsg(s.c_str()); });
}

std::string text(const std::string &s, int width) {
    settings.width = static_cast<int16_t>(width);
    return capture([&] { puttext(s.c_str()); });
}

void setsub(int l, int t, const std::string &s) {
    gaijitab[(l - 0xF0) * 192 + (t - 0x40)] = s;
}
} // namespace

TEST(output, kputcpairs) {
    // Shift-JIS pair, then its JIS form: lead and trail boundaries.
    struct row {
        const char *sjis, *jis;
    } rows[] = {
        {"8140", "2121"},                   // first lead, first trail
        {"817E", "215F"},                   // last trail below 0x7F
        {"8180", "2160"},                   // 0x7F is no trail: 0x80 follows 0x7E
        {"819E", "217E"},                   // last trail of the odd row
        {"819F", "2221"},                   // first trail of the even row
        {"81FC", "227E"},                   // last trail
        {"82A0", "2422"},                   // hiragana a
        {"889F", "3021"}, {"9F40", "5D21"}, // last lead below the gap
        {"9FFC", "5E7E"}, {"E040", "5F21"}, // first lead above the gap
        {"EAA4", "7426"}, {"EFFC", "7E7E"}, // last ordinary lead
    };
    for (const auto &r : rows) {
        resetall();
        EXPECT_EQ(hexof(emit(h(r.sjis))), hexof(h(r.sjis))) << "sjis " << r.sjis;
        settings.kcode = kcodejis;
        EXPECT_EQ(hexof(emit(h(r.sjis))), hexof(h("1B2442") + h(r.jis) + h("1B2842")))
            << "jis " << r.sjis;
        settings.kcode = kcodeeuc;
        std::string euc = h(r.jis);
        for (char &c : euc)
            c = static_cast<char>(c | 0x80);
        EXPECT_EQ(hexof(emit(h(r.sjis))), hexof(euc)) << "euc " << r.sjis;
    }
}

TEST(output, kputcsinglebytes) {
    // 0x7F and 0x80 are single bytes in every code; 0x81 and up start a pair,
    // half-width katakana included; the pair's second byte may be anything.
    struct row {
        int16_t kcode;
        const char *in, *out;
    } rows[] = {
        {kcodesjis, "41 7F 80 0A", "41 7F 80 0A"},
        {kcodejis, "41 7F 80 0A", "41 7F 80 0A"},
        {kcodeeuc, "41 7F 80 0A", "41 7F 80 0A"},
        {kcodesjis, "B1 41", "B1 41"},
        {kcodeeuc, "B1 41", "81 A2"},
        {kcodesjis, "81 0A 41", "81 0A 41"},
    };
    for (const auto &r : rows) {
        resetall();
        settings.kcode = r.kcode;
        EXPECT_EQ(hexof(emit(h(r.in))), hexof(h(r.out))) << r.kcode << ": " << r.in;
    }
}

TEST(output, jisshift) {
    struct row {
        char in, out;
        const char *text, *want;
    } rows[] = {
        {'B', 'B', "82A0 78 0A", "1B2442 2422 1B2842 78 0A"},
        {'@', 'J', "82A0 78 0A", "1B2440 2422 1B284A 78 0A"},
        {'B', 'B', "61 62 0A", "61 62 0A"},
        {'B', 'B', "82A0 82A2 0A 82A4", "1B2442 2422 2424 1B2842 0A 1B2442 2426 1B2842"},
    };
    for (const auto &r : rows) {
        resetall();
        settings.kcode = kcodejis;
        settings.kanjiin = r.in;
        settings.kanjiout = r.out;
        EXPECT_EQ(hexof(emit(h(r.text))), hexof(h(r.want))) << r.text;
    }
    // Each message ends back in the single-byte set; the next shifts in again.
    resetall();
    settings.kcode = kcodejis;
    std::string two = capture([] {
        putmsg("あ");
        putmsg("い");
    });
    EXPECT_EQ(hexof(two), hexof(h("1B2442 2422 1B2842 1B2442 2424 1B2842")));
    EXPECT_EQ(emit(""), "");
}

TEST(output, putmsgsubstitutes) {
    setsub(0xF0, 0xB8, "kg");
    setsub(0xF0, 0xCB, "（公）");
    setsub(0xF8, 0xFF, "");
    struct row {
        const char *in, *out;
    } rows[] = {
        {"41 F0B8 42", "41 6B67 42"},
        {"F0CB", "8169 8CF6 816A"},
        {"F8FF 41", "41"},         // empty substitute vanishes
        {"F9A1", "5B66396131 5D"}, // beyond the last row: [f9a1]
        {"F03F", "5B66303366 5D"}, // below the first column: [f03f]
        {"F0B7", "5B66306237 5D"}, // in range, no entry: [f0b7]
        {"FFFF", "5B66666666 5D"},
        {"41 F0", "41"}, // second byte missing: nothing
        {"41 82", "41"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(hexof(msg(h(r.in))), hexof(h(r.out))) << r.in;
    EXPECT_STREQ(gaijistr(0xF9, 0xA1), "[f9a1]");
    EXPECT_STREQ(gaijistr(0xF0, 0xB8), "kg");

    // Substitutes are internal text: converted like the rest; in JIS the
    // shift ends after each message.
    settings.kcode = kcodejis;
    EXPECT_EQ(hexof(msg(h("F0CB 41"))), hexof(h("1B2442 214A 3878 214B 1B2842 41")));

    // A substitute cut inside a character (a -g line read in pieces) ends
    // where its last whole character ends, as any message does: the lone
    // lead byte must not take the next character of the text as its pair.
    for (int16_t code : {kcodesjis, kcodejis, kcodeeuc}) {
        resetall();
        settings.kcode = code;
        setsub(0xF0, 0xB8, h("78 82"));
        EXPECT_EQ(hexof(msg(h("F0B8 41"))), hexof(h("78 41"))) << code;
        EXPECT_EQ(hexof(msg(h("F0B8"))) + "|" + hexof(msg(h("41"))), "78|41") << code;
    }
    EXPECT_EQ(capture([] { EXPECT_EQ(putmsg(nullptr), -1); }), "");
    EXPECT_EQ(capture([] { EXPECT_EQ(puttext(nullptr), -1); }), "");
}

TEST(output, puttextfolding) {
    setsub(0xF0, 0xCB, "（公）"); // 6 bytes
    setsub(0xF0, 0xB8, "kg");
    const std::string kana6 = "あいうえおか";
    struct row {
        const char *name;
        std::string in;
        int width;
        std::string out;
    } rows[] = {
        {"ascii at 10", "abcdefghijkl", 10, "abcdefghij\nkl"},
        {"kanji at 10", kana6, 10, "あいうえお\nか"},
        {"no folding at 0", "abcdefghijkl" + kana6, 0, "abcdefghijkl" + kana6},
        {"negative is off", "abcdefghijkl", -5, "abcdefghijkl"},
        {"kanji never split", "aあい", 4, "aあ\nい"},
        {"exactly full", "aあ", 3, "aあ"},
        {"byte after full line", "aあb", 3, "aあ\nb"},
        {"width 1 before every kanji", "あい", 1, "\nあ\nい"},
        {"wide substitute at column 0", h("F0CB"), 4, "\n（公）"},
        {"substitute counts its bytes", "ab" + h("F0B8") + "cd", 4, "abkg\ncd"},
        {"newline resets", "abc\ndef\nghi", 4, "abc\ndef\nghi"},
        {"tab is one column", "a\tbc", 3, "a\tb\nc"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(hexof(text(r.in, r.width)), hexof(r.out)) << r.name;

    // In JIS an inserted newline is preceded by the shift back.
    settings.kcode = kcodejis;
    EXPECT_EQ(hexof(text("あい", 2)), hexof(h("1B2442 2422 1B2842 0A 1B2442 2424 1B2842")));
}

TEST(output, tosjis) {
    struct row {
        int16_t kcode;
        std::string in, out;
    } rows[] = {
        {kcodejis, h("1B2442 2422 1B2842 78"), h("82A0 78")},
        {kcodejis, h("1B2440 2422 1B284A 78"), h("82A0 78")},
        {kcodejis, h("1B2442 2121 215F 2160 217E 2221 5F21 7E7E"),
         h("8140 817E 8180 819E 819F E040 EFFC")},
        {kcodejis, h("1B2849 61 1B2442 2422"), h("61 82A0")}, // unknown escape dropped
        {kcodejis, h("61 1B24"), "a"},                        // ends inside an escape
        {kcodejis, h("1B2442 2422 24"), h("82A0")},           // lone first byte dropped
        {kcodeeuc, h("A4A2 78 B0A1"), h("82A0 78 889F")},
        {kcodeeuc, h("82A0"), h("719E")}, // Shift-JIS typed as EUC
        {kcodesjis, h("82A0 1B2442"), h("82A0 1B2442")},
    };
    for (const auto &r : rows) {
        resetall();
        settings.kcode = r.kcode;
        const char *q = tosjis(r.in.c_str());
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(hexof(q), hexof(r.out)) << r.kcode << ": " << hexof(r.in);
    }
    // A term far longer than any key is converted whole.
    resetall();
    settings.kcode = kcodeeuc;
    std::string big;
    for (int i = 0; i < 5000; i++)
        big += h("A4A2");
    std::string want;
    for (int i = 0; i < 5000; i++)
        want += h("82A0");
    EXPECT_EQ(std::string(tosjis(big.c_str())), want);
}

TEST(output, roundtrip) {
    // Every ordinary pair written in JIS or EUC and typed back gives itself.
    for (int16_t code : {kcodejis, kcodeeuc}) {
        resetall();
        settings.kcode = code;
        std::string all;
        for (int l = 0x81; l <= 0xEF; l++) {
            if (l >= 0xA0 && l < 0xE0) continue;
            for (int t = 0x40; t <= 0xFC; t++) {
                if (t == 0x7F) continue;
                all.push_back(static_cast<char>(l));
                all.push_back(static_cast<char>(t));
            }
        }
        std::string written = emit(all);
        for (unsigned char c : written)
            if (code == kcodejis) {
                ASSERT_LT(c, 0x80);
            }
        EXPECT_EQ(std::string(tosjis(written.c_str())), all) << code;
    }
}

// Shift-JIS output copies runs of ordinary characters whole; the result must
// equal the character-by-character rules at every boundary.
TEST(output, sjisrunsandsubstitutes) {
    gaijitab[(0xF0 - 0xF0) * gaijicols + (0xB8 - 0x40)] = "kg";
    struct row {
        std::string in, want;
    } rows[] = {
        {h("41 82a0 f0b8 42"), h("41 82a0") + "kg" + h("42")},
        {h("f9a1 0a"), "[f9a1]\n"},
        {h("41 82"), h("41")},       // lead byte cut by the terminator
        {h("88 9f f0"), h("88 9f")}, // external lead cut by the terminator
        {h("80 81 40 ef fc"), h("80 81 40 ef fc")},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(hexof(capture([&] { putmsg(r.in.c_str()); })), hexof(r.want)) << hexof(r.in);
        EXPECT_EQ(hexof(capture([&] { puttext(r.in.c_str()); })), hexof(r.want)) << hexof(r.in);
    }
}

TEST(output, utf8substitutes) {
    // A substitute held in UTF-8 is written as it stands under UTF-8 output,
    // and folding counts an ASCII character as one column, any other as two.
    settings.kcode = kcodeutf8;
    setsub(0xF0, 0xB8, u8s(u8"\u01D8\U0001F600kg"));
    gaijiutf8[0xB8 - 0x40] = true;
    EXPECT_EQ(msg("a" + h("F0B8") + "b"), u8s(u8"a\u01D8\U0001F600kgb"));
    EXPECT_EQ(text("ab" + h("F0B8"), 6), u8s(u8"ab\n\u01D8\U0001F600kg"));
    EXPECT_EQ(text("a" + h("F0B8") + "cd", 7), u8s(u8"a\u01D8\U0001F600kg\ncd"));
    EXPECT_EQ(text(h("F0B8") + "あ", 0), u8s(u8"\u01D8\U0001F600kgあ"));
    EXPECT_EQ(capture([] { EXPECT_EQ(putasis(nullptr), -1); }), "");
}

// utf8text is what -cu prints without folding (putmsg under UTF-8 output is
// the oracle), whatever the output code: every pair and external character,
// the odd bytes, the substitutes in either form, a text longer than the
// conversion's buffer, a NUL that ends the text.
TEST(output, utf8text) {
    ASSERT_EQ(loadgaiji(), 0);
    setsub(0xF0, 0xB9,
           "\x82\xa0" + h("F0B8")); // a substitute with a pair and an external character
    std::string all;
    for (int l = 0x81; l <= 0xFF; l++)
        for (int t = 0x01; t <= 0xFF; t++) {
            all += static_cast<char>(l);
            all += static_cast<char>(t);
        }
    struct row {
        const char *name;
        std::string in;
    } rows[] = {
        {"kana and kanji", "たべる【食べる】\n(v1) 口に入れる。\n"},
        {"substitutes", h("F0B8 F0B9 F7DA") + "x" + h("F040 F940")},
        {"odd bytes", h("61 80 62 8540 B1B2 0a 09")},
        {"lone lead byte at the end", "あ" + h("82")},
        {"every pair", all},
        {"longer than a buffer", std::string(10000, 'a') + std::string(3000, '\x82') + "x"},
    };
    for (const int16_t code : {kcodeutf8, kcodesjis, kcodejis}) {
        for (const auto &r : rows) {
            settings.kcode = kcodeutf8;
            const std::string want = msg(r.in);
            settings.kcode = code;
            std::string got = "<";
            utf8text(got, r.in);
            EXPECT_EQ(got, "<" + want) << r.name << ", code " << code;
        }
    }
    std::string cut;
    utf8text(cut, std::string_view("ab\0cd", 5));
    EXPECT_EQ(cut, "ab");

    settings.kcode = kcodeutf8;
    setsub(0xF0, 0xB8, u8s(u8"\U0001F600"));
    gaijiutf8[0xB8 - 0x40] = true;
    std::string got;
    utf8text(got, "a" + h("F0B8") + "b");
    EXPECT_EQ(got, u8s(u8"a\U0001F600b"));
}
