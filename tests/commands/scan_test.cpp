// --scan end to end on the dictionary of the EDICT excerpt: the words of a
// text as the dictionary holds them (as they stand, deinflected, by reading
// or written form), the longest at each place; what is passed over; the
// printed form, the reduced lists, -v, JSON and standard input.
#include <gtest/gtest.h>

#include "support/edictfixture.h"
#include "support/jsonutil.h"
#include "support/testutil.h"

namespace {

class scan : public edictsuite {};

} // namespace

TEST_F(scan, words) {
    struct row {
        const char *name;
        const char *text;
        const char *want; // the word lines and the headwords of -l
    } rows[] = {
        {"a sentence", "昨日は本を読んでいました",
         "《昨日》 | きのう【昨日】 | 《は》 | は | 《本》 | ほん【本】 | 《を》 | を | "
         "《読んでいました → 読む：継続・丁寧・過去》 | よむ【読む】"},
        {"the longest form: one word, not 食べ and more", "食べさせられた",
         "《食べさせられた → 食べる：使役・受身・過去》 | たべる【食べる】"},
        {"katakana; punctuation and letters passed over", "テレビを見た。OK",
         "《テレビ》 | テレビ | 《を》 | を | 《見た → 見る：過去》 | みる【見る】"},
        {"kana alone", "きのうはほんをよんだ",
         "《きのう》 | きのう【昨日】 | 《は》 | は | 《ほん》 | ほん【本】 | 《を》 | を | "
         "《よんだ → よぶ：過去》 | よぶ【呼ぶ】"},
        {"a text that begins with a digit is no position", "3本", "《本》 | ほん【本】"},
        {"a noun that ends as a verb would", "明日は", "《明日》 | あした【明日】 | 《は》 | は"},
        {"nothing the dictionary holds", "ぬぬぬ", ""},
    };
    for (const row &r : rows)
        EXPECT_EQ(d->heads({"--scan", "-l", r.text}), r.want) << r.name;
}

TEST_F(scan, printedform) {
    const std::string book = "《本》\nほん【本】\n(n) book\n〔常用〕\n\n";
    const std::string wo = "《を》\nを\n(prt) object marker\n〔常用〕\n\n";
    EXPECT_EQ(d->run({"--scan", "本を"}), book + wo);
    EXPECT_EQ(d->run({"--scan", "-x", "本を食べた"}),
              "《本》\n本 (1)\n《を》\nを (1)\n《食べた → 食べる：過去》\n食べる (1)\n\n");
    EXPECT_EQ(d->run({"--scan", "-v", "本を"}),
              "《データ=言丸本文, インデックス=まるごと, 処理=文中の語, 文=本を》\n\n" + book + wo +
                  countline(2));
    // A text per line of standard input; the terms of the command line.
    runresult r = runkotomaruin({"-d" + d->dir(), "--scan", "-"}, "本を\n\nを\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, book + wo + wo);
    EXPECT_EQ(d->run({"--scan", "本", "を"}), book + wo);
}

TEST_F(scan, json) {
    // JSON reads the texts as UTF-8.
    std::vector<json> o =
        jsonlines(d->run({"--json", "--scan", u8s(u8"昨日は本を読んでいました")}));
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].at("search"), "scan");
    EXPECT_EQ(o[0].at("mode"), "entries");
    EXPECT_EQ(o[0].at("index"), "1");
    EXPECT_FALSE(o[0].contains("results"));
    EXPECT_EQ(o[0].at("count"), 5);
    const json &w = o[0].at("words");
    ASSERT_EQ(w.size(), 5u);
    const char *const texts[] = {"昨日", "は", "本", "を", "読んでいました"};
    const int at[] = {0, 2, 3, 4, 5};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(w[i].at("text"), cp932toutf8(texts[i])) << i;
        EXPECT_EQ(w[i].at("at"), at[i]) << i;
        EXPECT_EQ(w[i].at("results").size(), 1u) << i;
    }
    EXPECT_EQ(w[0].at("base"), u8s(u8"昨日"));
    EXPECT_EQ(w[0].at("reasons"), json::array());
    EXPECT_EQ(w[4].at("base"), u8s(u8"読む"));
    EXPECT_EQ(w[4].at("reasons"), json::parse(R"(["continuous","polite","past"])"));
    EXPECT_EQ(w[4].at("results")[0].at("headword"), u8s(u8"よむ【読む】"));
    EXPECT_EQ(w[4].at("results")[0].at("text"),
              u8s(u8"よむ【読む】\n(v5m,vt) to read\n〔常用〕\n"));
    // A katakana word's base is the key it is filed under.
    o = jsonlines(d->run({"--json", "--scan", u8s(u8"テレビ")}));
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].at("words")[0].at("base"), u8s(u8"てれび"));
    // A character that Shift-JIS lacks is passed over, the text kept; the
    // places count it as one character.
    const std::string emoji = u8s(u8"本😀を");
    o = jsonlines(d->run({"--json", "--scan", emoji}));
    ASSERT_EQ(o.size(), 1u);
    ASSERT_EQ(o[0].at("words").size(), 2u);
    EXPECT_EQ(o[0].at("words")[1].at("at"), 2);
    // No word at all.
    o = jsonlines(d->run({"--json", "--scan", u8s(u8"ぬぬぬ")}));
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].at("words"), json::array());
    EXPECT_EQ(o[0].at("count"), 0);
}

TEST_F(scan, refused) {
    // The kanji dictionary has no words to scan for.
    runresult r = runkotomaru({"-d" + d->dir(), "-m2", "--scan", "本"});
    EXPECT_EQ(r.status, 1);
    // An empty text is refused as an empty term is.
    r = runkotomaru({"-d" + d->dir(), "--scan", ""});
    EXPECT_EQ(r.status, 1);
}
