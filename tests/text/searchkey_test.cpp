// Search-term conversion: romanised input to kana, capitals, code escapes,
// bytes without a rule, and the match markers and key cut of searchkey.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/settings.h"
#include "support/testutil.h"
#include "text/fail.h"
#include "text/searchkey.h"

namespace {

// The conversion state of these tests, and the conversions as the word
// search calls them: terms in the output code, messages printed.
keystate ks;
const char *searchkey(const char *term, int &kind) {
    return searchkey(ks, term, kind, settings.kcode, printsink());
}
const char *tokana(const char *text) {
    return tokana(ks, text);
}

// The text in a heap block of exactly its size, so that a read past the
// terminator is caught by the address sanitizer.
const char *conv(const std::string &in) {
    auto buf = std::make_unique<char[]>(in.size() + 1);
    std::memcpy(buf.get(), in.c_str(), in.size() + 1);
    return tokana(buf.get());
}

struct convcase {
    const char *in;
    const char *out; // ordinary literals: Shift-JIS bytes
};

} // namespace

TEST(tokana, romanised) {
    const convcase rows[] = {
        {"konnichiha", "こんにちは"},
        {"shinbun", "しんぶん"},
        {"shimbun", "しんぶん"},
        {"matcha", "まっちゃ"},
        {"kyouto", "きょうと"},
        {"jisho", "じしょ"},
        {"ja", "じゃ"},
        {"j", "じっ"}, // the pending y is flushed: four bytes from one
        {"je", "じぇ"},
        {"fa", "ふぁ"},
        {"fu", "ふ"},
        {"tsa", "つぁ"},
        {"tsu", "つ"},
        {"thi", "てぃ"},
        {"dhi", "でぃ"},
        {"two", "と"},
        {"dwa", "どぁ"},
        {"whi", "うぃ"},
        {"kwa", "くゎ"},
        {"ye", "いぇ"},
        {"kye", "きぇ"},
        {"xtu", "っ"},
        {"ltu", "っ"},
        {"xya", "ゃ"},
        {"la", "ぁ"},
        {"kxa", "ぁ"},
        {"va", "ヴぁ"},
        {"vu", "ヴ"},
        {"/va", "ヴァ"},
        {"ca", "た"},
        {"ci", "ち"},
        {"cu", "つ"},
        {"ce", "て"},
        {"co", "と"},
        {"honn", "ほんん"},
        {"hon'ya", "ほんや"},
        {"kan-", "かんー"},
        {"abc", "あっっ"},
        {"123abc", "あっっ"},
        {"gyuu", "ぎゅう"},
        {"pyo", "ぴょ"},
        {"dzu", "づ"},
        {"zu", "ず"},
        {"wo", "を"},
        {"wi", "ゐ"},
        {"rya", "りゃ"},
        {"nyan", "にゃん"},
        {"sshi", "っし"},
        {"a*b?q", "あっ"},
        {"/kata/kana", "カタかな"},
        {"/mu/mu", "ムむ"},
        {"/ga/gi/bu/pe", "ガぎブぺ"},
        {"/kyo", "キョ"},
        {"/xtu", "ッ"},
        {"Tokyo", "Ｔおきょ"},
        {"AZ", "ＡＺ"},
        {"あka", "あか"},
        {"漢ji字", "漢じ字"},
        {"ta/ア/ta", "たアた"},
        {"", ""},
        {"!!", ""},
    };
    for (const auto &r : rows) {
        const char *got = conv(r.in);
        ASSERT_NE(got, nullptr) << r.in;
        EXPECT_EQ(hexof(got), hexof(r.out)) << r.in;
    }
    // Every call starts in the hiragana table.
    ASSERT_NE(conv("/ka"), nullptr);
    EXPECT_EQ(std::string(conv("ka")), "か");
}

TEST(tokana, escapes) {
    const char *const good[] = {".j3021", ".k1601", ".s889f", ".J3021", ".S889F", ".K1601"};
    for (const char *in : good) {
        const char *got = conv(in);
        ASSERT_NE(got, nullptr) << in;
        EXPECT_EQ(hexof(got), "88 9f") << in;
    }
    const struct {
        const char *in;
        const char *hex;
    } more[] = {
        {".j2121", "81 40"}, // first row: odd first byte
        {".j7e7e", "ef fc"}, // the last JIS code
        {".j215f", "81 7e"}, // second byte stays below 0x7F
        {".j2160", "81 80"}, // ... and skips it from here
        {".k0101", "81 40"}, // row 1 cell 1
        {".k9494", "ef fc"}, // row 94 cell 94
        {".sf040", "f0 40"}, // an external character, unchecked
        {"a.j3021ka", "82 a0 88 9f 82 a9"},
        {".j30215", "88 9f"}, // the digit after the escape: a run of its own
    };
    for (const auto &r : more) {
        const char *got = conv(r.in);
        ASSERT_NE(got, nullptr) << r.in;
        EXPECT_EQ(hexof(got), r.hex) << r.in;
    }
    const char *const bad[] = {
        ".j7f21", ".j2120", ".j217f", ".k0000", ".k9501", ".k0195", ".x",
        ".j12",   ".",      ".j",     ".j3",    ".j302",  ".k160",  ".k16a1",
        ".s88",   ".sg89f", ".s8g9f", ".jzz21", "ka.q",   "ka.",
    };
    for (const char *in : bad)
        EXPECT_EQ(conv(in), nullptr) << in;
}

// Bytes that begin no character, and a lead byte cut off by the end of the
// text, fail the conversion (the caller reports the term).
TEST(tokana, byteswithoutrule) {
    const std::string bad[] = {
        h("b1"), h("a0"),        h("df"),        h("fd"), h("fe"), h("ff"), "ka" + h("b1") + "ka",
        h("82"), "ka" + h("82"), "あ" + h("88"), h("fc"),
    };
    for (const auto &in : bad)
        EXPECT_EQ(conv(in), nullptr) << hexof(in);
    // 0x80 lies in a romanised run and is dropped there; 0xE0 and 0xFC lead.
    EXPECT_EQ(hexof(conv("ka" + h("80") + "a")), hexof("かあ"));
    EXPECT_EQ(hexof(conv(h("e040"))), "e0 40");
    EXPECT_EQ(hexof(conv(h("fc4b"))), "fc 4b");
}

TEST(searchkey, markers) {
    const struct {
        const char *term;
        const char *key;
        int kind;
    } rows[] = {
        {"ai*", "あい", matchprefix},
        {"あい＊", "あい", matchprefix},
        {"*aiu", "ういあ", matchsuffix},
        {"＊あいう", "ういあ", matchsuffix},
        {"aiu", "あいう", matchexact},
        {"a*i", "あい", matchexact},      // an inner ASCII asterisk is dropped
        {"あ＊い", "あ＊い", matchexact}, // an inner full-width one is a character
        {"*Tokyo", "ょきおＴ", matchsuffix},
        {"--*", "ーー", matchprefix},
    };
    for (const auto &r : rows) {
        resetall();
        int kind = -1;
        const char *k = nullptr;
        std::string out = capture([&] { k = searchkey(r.term, kind); });
        EXPECT_EQ(out, "") << r.term;
        ASSERT_EQ(k, ks.key) << r.term;
        EXPECT_EQ(hexof(k), hexof(r.key)) << r.term;
        EXPECT_EQ(kind, r.kind) << r.term;
    }
}

TEST(searchkey, messages) {
    const std::string both = "kotomaru: 前方一致と後方一致を同時に指定することはできません\n\n";
    const std::string wrong = "kotomaru: 検索文字列に誤りがあります\n\n";
    const struct {
        std::string term, msg;
    } rows[] = {
        {"*", both},  {"＊", both},  {"*ai*", both},     {"＊ai*", both},    {"*ai＊", both},
        {"**", both}, {".x", wrong}, {"ka.j12*", wrong}, {"*.k9501", wrong}, {h("b1b2"), wrong},
        {"!!", ""},   {"", ""},      {"*123", ""},
    };
    for (const auto &r : rows) {
        resetall();
        int kind = 99;
        const char *k = ks.key;
        std::string out = capture([&] { k = searchkey(r.term.c_str(), kind); });
        EXPECT_EQ(k, nullptr) << hexof(r.term);
        EXPECT_EQ(kind, 99) << hexof(r.term); // not written on failure
        EXPECT_EQ(out, r.msg) << hexof(r.term);
    }
    resetall();
    int kind = 0;
    EXPECT_EQ(searchkey(nullptr, kind), nullptr);
}

TEST(searchkey, twentybytecut) {
    int kind = -1;
    // Twelve kana: あいうえおかきくけこさし.
    const std::string twelve = "aiueokakikukekosashi";
    const char *k = searchkey(twelve.c_str(), kind);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(kind, matchexact);
    EXPECT_EQ(hexof(k), hexof("あいうえおかきくけこ"));

    k = searchkey((twelve + "*").c_str(), kind);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(kind, matchprefix);
    EXPECT_EQ(hexof(k), hexof("あいうえおかきくけこ"));

    k = searchkey(("*" + twelve).c_str(), kind);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(kind, matchsuffix);
    EXPECT_EQ(hexof(k), hexof("しさこけくきかおえう"));
    EXPECT_EQ(std::strlen(ks.key), 20u);
}

TEST(searchkey, callerstermuntouched) {
    char term[] = "ka*";
    int kind = -1;
    ASSERT_NE(searchkey(term, kind), nullptr);
    EXPECT_STREQ(term, "ka*");
}

TEST(searchkey, typedinutf8) {
    settings.kcode = kcodeutf8;
    int kind = -1;
    const char *k = searchkey(reinterpret_cast<const char *>(u8"あい＊"), kind);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(kind, matchprefix);
    EXPECT_EQ(hexof(k), hexof("あい"));
    // Malformed UTF-8 is a wrong search string.
    kind = 99;
    std::string out = capture([&] { k = searchkey("\xe3\x81", kind); });
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(kind, 99);
    settings.kcode = kcodesjis;
    // The message comes out in the output code.
    EXPECT_EQ(out, u8s(u8"kotomaru: 検索文字列に誤りがあります\n\n"));
}

// Whether a term names a written form, and its whole conversion: what the
// word search sends to the spelling index and checks its entries against.
TEST(searchkey, writtenforms) {
    const struct {
        const char *name;
        std::string term;
        bool written;
        std::string whole;
    } rows[] = {
        {"kanji", "食べる", true, "食べる"},
        {"kana and kanji", "お茶", true, "お茶"},
        {"kana alone", "たべる", false, "たべる"},
        {"katakana and the long mark", "コーヒー", false, "コーヒー"},
        {"romanised input gives kana only", "taberu", false, "たべる"},
        {"capitals give letters, typed as ASCII", "ABC", false, "ＡＢＣ"},
        {"full-width letters typed as they are", "ＡＢＣ", true, "ＡＢＣ"},
        {"kanji with romanised input", "食beru", true, "食べる"},
        {"a kanji by its JIS code", ".j3F29beru", true, "食べる"},
        {"a kana by its code", ".j2422", false, "あ"},
        {"two single bytes by their code", ".s4142", false, "AB"},
        {"an external character", ".sF040", true, h("F040")},
        {"a prefix: the marker is no character", "食べ＊", true, "食べ"},
        {"the whole term, longer than the key", "一二三四五六七八九十百", true,
         "一二三四五六七八九十百"},
    };
    for (const auto &r : rows) {
        resetall();
        int kind = -1;
        ASSERT_NE(searchkey(r.term.c_str(), kind), nullptr) << r.name;
        EXPECT_EQ(ks.written, r.written) << r.name;
        EXPECT_EQ(hexof(ks.kana), hexof(r.whole)) << r.name;
    }
    int kind = -1;
    searchkey("食べる", kind);
    ASSERT_NE(searchkey("taberu", kind), nullptr);
    EXPECT_FALSE(ks.written) << "each term on its own";
}
