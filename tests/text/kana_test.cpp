// Katakana as hiragana for the reading indexes: each katakana against the
// rule by which the dictionary compiler makes the reading keys, the
// characters that stay, and second bytes that only look like katakana.
#include <gtest/gtest.h>

#include "kotomaru-mkdict/sjis.h"
#include "support/testutil.h"
#include "text/kana.h"

TEST(tohira, words) {
    const struct {
        const char *in, *out; // ordinary literals: internal text
    } rows[] = {
        {"テレビ", "てれび"},
        {"パン", "ぱん"},
        {"アメリカ", "あめりか"},
        {"コーヒー", "こーひー"},         // the long mark stays
        {"ヴァイオリン", "ヴぁいおりん"}, // ヴ stays, as the keys keep it
        {"ァィゥェォッャュョヮ", "ぁぃぅぇぉっゃゅょゎ"},
        {"ヰヱヲ", "ゐゑを"},
        {"ミム", "みむ"}, // either side of the katakana's gap at 0x7F
        {"ヵヶ", "ヵヶ"}, // no hiragana in the code page
        {"一ヶ月", "一ヶ月"},
        {"漢字カナまじり", "漢字かなまじり"},
        {"ひらがな", "ひらがな"},
        {"abc-123", "abc-123"},
        {"", ""},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(hexof(tohira(r.in)), hexof(r.out)) << cp932toutf8(r.in);
        EXPECT_EQ(haskata(r.in), std::string(r.in) != r.out) << cp932toutf8(r.in);
    }
}

// Every character of the katakana row turns as the compiler's reading keys
// turn it (hirakey), or, where the keys drop it (ヵ, ヶ), stays.
TEST(tohira, agreeswithreadingkeys) {
    int turned = 0;
    for (int t = 0x40; t <= 0x96; t++) {
        if (t == 0x7F) continue;
        const std::string c = h("83") + std::string(1, static_cast<char>(t));
        const std::string key = hirakey(c);
        if (key.empty()) {
            EXPECT_EQ(hexof(tohira(c)), hexof(c));
            EXPECT_FALSE(haskata(c)) << hexof(c);
            continue;
        }
        EXPECT_EQ(hexof(tohira(c)), hexof(key)) << hexof(c);
        turned += tohira(c) != c;
    }
    EXPECT_EQ(turned, 0x93 - 0x40); // ァ to ン, without the gap
    for (int t = 0x9F; t <= 0xF1; t++) {
        const std::string c = h("82") + std::string(1, static_cast<char>(t));
        EXPECT_EQ(hexof(tohira(c)), hexof(c));
    }
}

// 0x83 as the second byte of a kanji and '@' (0x40) after it read as ァ
// byte for byte, but are no katakana; nor is a lead byte cut off.
TEST(tohira, characterboundaries) {
    for (const std::string &s : {h("898340"), h("8983") + "ア", h("83"), "カ" + h("83")}) {
        std::string want = s;
        if (s == h("8983") + "ア") want = h("8983") + "あ";
        if (s == "カ" + h("83")) want = "か" + h("83");
        EXPECT_EQ(hexof(tohira(s)), hexof(want));
    }
    EXPECT_FALSE(haskata(h("898340")));
}
