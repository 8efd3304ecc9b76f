// Romanised Japanese as people write it: macrons and circumflexes, long
// vowels left unmarked, a capital at the start; each result as the
// search-term conversion reads it.
#include <gtest/gtest.h>

#include "support/testutil.h"
#include "text/romaji.h"
#include "text/searchkey.h"

namespace {
std::string kana(const std::string &romaji) {
    keystate ks;
    const char *k = tokana(ks, romaji.c_str());
    return k ? k : "(malformed)";
}
} // namespace

TEST(unmacron, vowels) {
    const struct {
        std::string in, out;
    } rows[] = {
        {u8s(u8"tōkyō"), "toukyou"},
        {u8s(u8"ohayō"), "ohayou"},
        {u8s(u8"ā ī ū ē ō"), "aa ii uu ee ou"},
        {u8s(u8"â î û ê ô"), "aa ii uu ee ou"},
        {u8s(u8"tôkyô"), "toukyou"},
        {u8s(u8"kūki"), "kuuki"},
        {u8s(u8"onēsan"), "oneesan"},
        {u8s(u8"okāsan"), "okaasan"},
        {u8s(u8"oniīsan"), "oniiisan"},
        // Combining marks after a plain vowel (the decomposed form).
        {u8s(u8"to\u0304kyo\u0304"), "toukyou"},
        {u8s(u8"e\u0302 u\u0304"), "ee uu"},
        // Capitals: the second letter in the case of its neighbours.
        {u8s(u8"Ōsaka"), "Ousaka"},
        {u8s(u8"Tōkyō"), "Toukyou"},
        {u8s(u8"TŌKYŌ"), "TOUKYOU"},
        {u8s(u8"ŌSAKA"), "OUSAKA"},
        {u8s(u8"Ō"), "Ou"},
        {u8s(u8"Ā Ī Ū Ē Â Î Û Ê Ô"), "Aa Ii Uu Ee Aa Ii Uu Ee Ou"},
        // Everything else as it is.
        {"kotoba", "kotoba"},
        {u8s(u8"café"), u8s(u8"café")},
        {u8s(u8"食べる"), u8s(u8"食べる")},
        {u8s(u8"x\u0304"), u8s(u8"x\u0304")},
        {h("c5"), h("c5")},
        {std::string("o") + h("cc"), std::string("o") + h("cc")},
        {"", ""},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(unmacron(r.in), r.out) << r.in;
        EXPECT_EQ(hasmacron(r.in), r.in != r.out) << r.in;
    }
    // What the search-term conversion makes of the results.
    const struct {
        std::string in;
        const char *kana; // internal text
    } conv[] = {
        {u8s(u8"tōkyō"), "とうきょう"},
        {u8s(u8"ohayō"), "おはよう"},
        {u8s(u8"onēsan"), "おねえさん"},
    };
    for (const auto &r : conv)
        EXPECT_EQ(hexof(kana(unmacron(r.in))), hexof(r.kana)) << r.in;
}

TEST(unmacron, oospellings) {
    using spellings = std::vector<std::string>;
    const struct {
        std::string in;
        size_t max;
        spellings want;
    } rows[] = {
        {u8s(u8"ōkii"), 8, {"oukii", "ookii"}},
        {u8s(u8"tōkyō"), 8, {"toukyou", "tookyou", "toukyoo", "tookyoo"}},
        {u8s(u8"tōkyō"), 2, {"toukyou", "tookyou"}},
        {u8s(u8"Ōsaka"), 8, {"Ousaka", "Oosaka"}},
        {"kotoba", 8, {"kotoba"}},
        {u8s(u8"ā"), 8, {"aa"}},
        {u8s(u8"ō"), 0, {}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(macronspellings(r.in, r.max), r.want) << r.in;
    // However many, a bounded list.
    std::string many;
    for (int i = 0; i < 30; i++)
        many += u8s(u8"kō");
    EXPECT_EQ(macronspellings(many).size(), 8u);
    EXPECT_EQ(macronspellings(many)[0], unmacron(many));
}

TEST(longvowels, spellings) {
    EXPECT_EQ(longvowels("tokyo", 8),
              (std::vector<std::string>{"toukyo", "tookyo", "tokyou", "tokyoo", "toukyou",
                                        "toukyoo", "tookyou", "tookyoo"}));
    const struct {
        const char *term, *want;
    } found[] = {
        {"tokyo", "toukyou"}, {"kyoto", "kyouto"}, {"sumo", "sumou"},
        {"osaka", "oosaka"},  {"ryu", "ryuu"},     {"shogun", "shougun"},
    };
    for (const auto &r : found) {
        std::vector<std::string> got = longvowels(r.term);
        EXPECT_NE(std::find(got.begin(), got.end(), r.want), got.end()) << r.term;
        EXPECT_EQ(std::find(got.begin(), got.end(), r.term), got.end()) << r.term;
    }
    // Vowels already long, and none to lengthen.
    for (const char *term : {"toukyou", "ookii", "kuuki", "kanji", "", "TOKYO"})
        EXPECT_TRUE(longvowels(term).empty()) << term;
    // A bounded number, the fewest changes first.
    std::vector<std::string> got = longvowels("kokokokokokokokokoko");
    EXPECT_EQ(got.size(), 16u);
    EXPECT_EQ(got[0], "koukokokokokokokokoko");
    EXPECT_EQ(longvowels("kokokokokokokokokoko", 3).size(), 3u);
    // Kana and kanji in the term stay; a second byte that reads as 'o'
    // (0x6F) is no vowel.
    EXPECT_EQ(longvowels("東kyo"), (std::vector<std::string>{"東kyou", "東kyoo"}));
    EXPECT_TRUE(longvowels(h("886f")).empty());
    // Each result is plain romanised input.
    got = longvowels("sumo");
    EXPECT_EQ(got, (std::vector<std::string>{"suumo", "sumou", "sumoo", "suumou", "suumoo"}));
    EXPECT_EQ(hexof(kana(got[1])), hexof("すもう"));
}

TEST(uncapital, names) {
    const struct {
        std::string in, out;
    } rows[] = {
        {"Tokyo", "tokyo"},
        {"Kyoto-fu", "kyoto-fu"},
        {"Tokyo*", "tokyo*"},
        {"TOKYO", ""},
        {"ToKyo", ""},
        {"tokyo", ""},
        {"T", ""},
        {"T-1", ""},
        {"", ""},
        {"東京", ""},
        // A second byte that reads as 'A' (0x41) is no capital.
        {std::string("T") + h("8841") + "o", std::string("t") + h("8841") + "o"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(hexof(uncapital(r.in)), hexof(r.out)) << r.in;
    EXPECT_EQ(hexof(kana(uncapital("Tokyo"))), hexof("ときょ"));
}
