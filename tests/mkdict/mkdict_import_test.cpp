// The EDICT and KANJIDIC importers on small excerpts written here in
// EUC-JP: entries, senses, subject and special indexes, characters that
// Shift-JIS lacks, the kanji files, skipped lines and the colophon.
#include <gtest/gtest.h>

#include "mkdictutil.h"

namespace {

// Shift-JIS (the test's ordinary literals) to EUC-JP, JIS X 0208 only.
std::string euc(const std::string &sjis) {
    return sjisto(sjis, 'e');
}

// Both begin with 0x8F, which introduces a three-byte JIS X 0212 character in EUC-JP. Shift-JIS
// cannot hold that set, so the bytes are spliced in between the results of euc().
const std::string omacron = "\x8F\xAB\xD7"; // ō, JIS X 0212
const std::string acaron = "\x8F\xAB\xA6";  // ǎ, JIS X 0212, not in code page 932

std::string edictexcerpt() {
    return euc("　？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English Electronic Dictionary "
               "Files/Copyright Electronic Dictionary Research & Development Group - 2021/\n"
               "言葉 [ことば] /(n) (1) language/(n) (2) word/words/(P)/\n"
               "コンピューター /(n) (comp) computer/(P)/\n"
               "ＤＮＡ [ディーエヌエー] /(n) DNA/\n"
               "一石二鳥 [いっせきにちょう] /(exp) (yoji) killing two birds with one stone/\n"
               "東京 [とうきょう] /(n) T") +
           omacron + "ky" + omacron +
           euc(" (capital)/\n"
               "broken line\n"
               "文字 [もじ] /(n) letter ") +
           acaron +
           euc("/\n猿も木から落ちる [さるもきからおちる] /(exp) (proverb) even monkeys "
               "fall from trees/\n");
}

std::string kanjidicexcerpt() {
    return euc("# KANJIDIC JIS X 0208 Kanji Information File/Copyright Electronic Dictionary "
               "Research & Development Group - 2016/2022-08-23/\n"
               "亜 3021 U4e9c B1 C7 G8 S7 XJ05033 F1509 N43 ア つ.ぐ T1 や つぎ {Asia} "
               "{rank next}\n"
               "海 3324 U6d77 B85 G2 S9 F200 カイ うみ T1 あま {sea} {ocean}\n"
               "水 3F65 U6c34 B85 G1 S4 スイ みず みず- {water}\n"
               "壊れた 行\n"
               "山 3B33 U5c71 B46 G1 S3 サン セン やま {mountain}\n");
}

class importtest : public ::testing::Test {
  protected:
    // One run imports both files, and its status must be 0 although each has a bad line. The
    // suffix search below needs --suffix.
    void SetUp() override {
        REQUIRE_MKDICT();
        std::string e = t.write("edict", edictexcerpt());
        std::string k = t.write("kanjidic", kanjidicexcerpt());
        r = mkdict({"-o", t.path() + "/dict", "--suffix", "--edict", e, "--kanjidic", k});
        ASSERT_EQ(r.status, 0) << r.out;
        dir = t.path() + "/dict";
    }
    std::string find(std::vector<std::string> args) { return search(dir, std::move(args)); }

    tempdir t;
    runresult r;
    std::string dir;
};

TEST_F(importtest, EdictLinesBecomeEntriesWithSenses) {
    // Glosses of one sense are joined with "; ", and (P) becomes the closing 〔常用〕 instead of a
    // gloss.
    EXPECT_EQ(find({"kotoba"}),
              "ことば【言葉】\n(n) (1) language\n(n) (2) word; words\n〔常用〕\n\n");
    EXPECT_EQ(find({"konpyu-ta-"}), "コンピューター\n(n) (comp) computer\n〔常用〕\n\n");
    // ō has an external character; ǎ has none and is marked 〓.
    EXPECT_EQ(find({"toukyou"}), "とうきょう【東京】\n(n) T[o￣]ky[o￣] (capital)\n\n");
    EXPECT_EQ(find({"moji"}), "もじ【文字】\n(n) letter 〓\n\n");
    // Entries in reading order.
    std::string l = find({"-l"});
    std::vector<std::string> heads;
    // Each record is a headword padded with spaces, a tab and a position. The blank line that ends
    // the listing has no tab before its newline and stops the loop.
    for (size_t i = 0; i < l.size();) {
        size_t tab = l.find('\t', i), nl = l.find('\n', i);
        if (tab == std::string::npos || tab > nl) break;
        std::string h = l.substr(i, tab - i);
        heads.push_back(h.substr(0, h.find_last_not_of(' ') + 1));
        i = nl + 1;
    }
    EXPECT_EQ(heads, (std::vector<std::string>{
                         "いっせきにちょう【一石二鳥】", "ことば【言葉】", "コンピューター",
                         "さるもきからおちる【猿も木から落ちる】", "ディーエヌエー【ＤＮＡ】",
                         "とうきょう【東京】", "もじ【文字】"}));
    // Suffix keys are stored and listed reversed: とうきょう becomes うょきうと.
    EXPECT_EQ(find({"-x", "*kyou"}), "うょきうと (1)\n\n");
}

TEST_F(importtest, EdictTagsAndWordsFileUnderTheirIndexes) {
    // The tags (comp), (proverb) and (yoji) lead to 2.9, 5.0 and 6.0. Row 6.1 takes 一石二鳥 apart;
    // its keys come in Shift-JIS code order (88EA, 90CE, 92B9, 93F1), not in the order of the
    // word.
    struct {
        const char *row, *keys;
    } cases[] = {
        {"2.9", "こんぴゅーたー (1)\n"},
        {"5.0", "さるもきからおちる (1)\n"},
        {"6.0", "いっせきにちょう (1)\n"},
        {"6.1", "一 (1)\n石 (1)\n鳥 (1)\n二 (1)\n"},
        {"6.3", "石 (1)\n"},
        {"7", "コンピューター (1)\n"},
        {"8", "ＤＮＡ (1)\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(find({"-i" + std::string(c.row), "-x"}), std::string(c.keys) + "\n") << c.row;
    // The key is full-width ＤＮＡ, yet the search word typed in ASCII finds it.
    EXPECT_EQ(find({"-i8", "DNA"}), "ディーエヌエー【ＤＮＡ】\n(n) DNA\n\n");
}

TEST_F(importtest, KanjidicLinesBecomeKanjiEntries) {
    // The dot in つ.ぐ marks where the okurigana begins: it is shown as つ（ぐ）, while the key and the
    // headword use つぐ.
    EXPECT_EQ(find({"-m2", "tsugu"}),
              "亜【ア・つぐ】\n音読み　ア\n訓読み　つ（ぐ）\n名乗り　や　つぎ\n総画数　7\n"
              "部首　一　いち（.1）\n区分　常用漢字\n英語　Asia; rank next\n"
              "JIS 3021  Unicode U+4E9C\n\n");
    // The classical radical 85 is みず (107); its kanji are listed under
    // さんずい (108) too, but counted once by radical stroke count.
    EXPECT_EQ(find({"-m2", "-l", "//.107"}), "見出し" + std::string(36, ' ') + "\tページ位置\n" +
                                                 "水【スイ・みず】" + std::string(26, ' ') +
                                                 "\t-m2 3.0\n海【カイ・うみ】" +
                                                 std::string(26, ' ') + "\t-m2 4.0\n\n");
    EXPECT_EQ(find({"-m2", "-l", "//sanzui"}), find({"-m2", "-l", "//.107"}));
    // 海 has 9 strokes in all (S9), and its radical 水 has 4.
    EXPECT_EQ(find({"-m2", "/9/4"}), find({"-m2", "umi"}));
    std::string b4 = find({"-m2", "-l", "//4"});
    // Equal first and last positions mean that 海 is listed no more than once.
    EXPECT_EQ(b4.find("海"), b4.rfind("海")) << b4;
    // The readings みず and みず- of 水 fall together as one key with one candidate.
    EXPECT_EQ(find({"-m2", "-x", "mizu"}), "検索キー (候補数)\nみず (1)\n\n");
}

TEST_F(importtest, BadLinesAreNamedAndSkipped) {
    EXPECT_NE(
        r.out.find(t.path() + "/edict:7: warning: no glosses (\" /\") in the line; line skipped"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(t.path() + "/kanjidic:5: warning: "), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find("kotomaru-mkdict: edict: 7 entries from 9 lines of " + t.path() + "/edict"),
        std::string::npos);
    // Only ǎ counts here; ō is written as an external character.
    EXPECT_NE(r.out.find("kotomaru-mkdict: edict: 1 characters without a Shift-JIS form"),
              std::string::npos);
    EXPECT_NE(r.out.find("kotomaru-mkdict: kanjidic: 4 kanji from 6 lines"), std::string::npos);
}

TEST_F(importtest, ColophonCreditsTheData) {
    std::string c = find({"-m6", "-p"});
    EXPECT_NE(c.find("Copyright Electronic Dictionary Research & Development Group - 2021\n"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("Copyright Electronic Dictionary Research & Development Group - 2016"),
              std::string::npos);
}

} // namespace

namespace {

// An import read from a pipe, which can be read only once: the same
// dictionary as from the file.
TEST_F(importtest, EdictFromAPipe) {
    if (windowsbin()) GTEST_SKIP() << "no /dev/stdin for a Windows program";
    runresult p = runprogram(
        "/bin/sh",
        {"-c",
         "cat \"$0\" | \"$1\" -q -o \"$2\" --suffix --edict /dev/stdin --kanjidic \"$3\" 2>&1",
         t.path() + "/edict", mkdictbin(), t.path() + "/piped", t.path() + "/kanjidic"});
    ASSERT_EQ(p.status, 0) << p.out;
    const auto piped = readtree(t.path() + "/piped"), filed = readtree(dir);
    EXPECT_EQ(piped.size(), filed.size());
    for (const auto &[name, bytes] : filed) {
        auto it = piped.find(name);
        EXPECT_TRUE(it != piped.end() && it->second == bytes) << name;
    }
}

} // namespace
