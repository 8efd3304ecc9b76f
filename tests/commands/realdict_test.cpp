// Words as they stand in text, on the EDICT-built dictionary (realdictdir;
// skipped without it): a conjugated written form, a katakana word, a
// sentence, romaji with and without macrons, the kanji search by a reading
// in katakana, and the web page's search of a conjugated form.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "support/jsonutil.h"
#include "support/testutil.h"
#include "text/gaiji.h"
#include "web/webapi.h"

namespace {

class edictwords : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = realdictdir();
        if (dir.empty()) GTEST_SKIP() << "no dictionary built by make realdict";
    }
    // The program's UTF-8 output for args (UTF-8 terms).
    std::string run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"-d" + dir, "-cu"});
        runresult r = runkotomaru(args);
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
    std::string dir;
};

bool has(const std::string &out, const std::string &text) {
    return out.find(text) != std::string::npos;
}

} // namespace

TEST_F(edictwords, conjugatedwrittenform) {
    const std::string out = run({"--deinflect", u8s(u8"食べさせられた")});
    const std::string note =
        u8s(u8"《食べさせられた → 食べる：使役・受身・過去》\nたべる【食べる】\n");
    EXPECT_EQ(out.substr(0, note.size()), note) << out;
    // Without the option, the dictionary's own forms only.
    EXPECT_EQ(run({u8s(u8"食べさせられた")}), "");
}

TEST_F(edictwords, katakana) {
    const std::string out = run({u8s(u8"テレビ")});
    EXPECT_EQ(out.substr(0, 10), u8s(u8"テレビ\n")) << out;
    EXPECT_TRUE(has(out, "television")) << out;
    EXPECT_EQ(out, run({u8s(u8"てれび")}));
}

TEST_F(edictwords, sentence) {
    const std::string out = run({"--scan", "-l", u8s(u8"昨日は本を読んでいました")});
    for (const char8_t *line : {u8"《昨日》\nきのう【昨日】", u8"《本》\nほん【本】",
                                u8"《読んでいました → 読む：継続・丁寧・過去》\nよむ【読む】"})
        EXPECT_TRUE(has(out, u8s(line))) << out;
}

TEST_F(edictwords, romaji) {
    const std::string tokyo = u8s(u8"とうきょう【東京】\n(n) Tokyo\n");
    EXPECT_TRUE(has(run({"--deinflect", "Tokyo"}), u8s(u8"《Tokyo → toukyou》\n") + tokyo));
    // (Not in the check itself, whose text is Shift-JIS.)
    const std::string macrons = u8s(u8"tōkyō");
    EXPECT_EQ(run({macrons}).substr(0, tokyo.size()), tokyo);
    for (const char *term : {"tabeta", "ikimashita", "yondeiru", "utsukushiku"})
        EXPECT_TRUE(has(run({"--deinflect", "-l", term}), u8s(u8"《"))) << term;
}

TEST_F(edictwords, kanjireadinginkatakana) {
    const std::string shoku = run({"-m2", "shoku/12"});
    EXPECT_FALSE(shoku.empty());
    EXPECT_EQ(run({"-m2", u8s(u8"ショク/12")}), shoku);
    EXPECT_EQ(run({"-m2", u8s(u8"ぬぬぬ/12")}), "");
}

TEST_F(edictwords, pagedeinflects) {
    loadgaiji();
    settings.dicpath = std::vector<std::string>{dir};
    ASSERT_EQ(webopen(), 0);
    const webreply r = webanswer("/api/search", {{"q", u8s(u8"食べた")}});
    webclose();
    ASSERT_EQ(r.status, 200);
    const json got = json::parse(r.body);
    const json &results = got.at("result").at("results");
    ASSERT_FALSE(results.empty()) << r.body;
    EXPECT_EQ(results[0].at("headword"), u8s(u8"たべる【食べる】"));
    EXPECT_EQ(results[0].at("deinflected").at("base"), u8s(u8"食べる"));
}
