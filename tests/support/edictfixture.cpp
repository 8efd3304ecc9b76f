// The EDICT excerpt (written here as Shift-JIS, the tests' ordinary
// literals, and stored as EDICT's EUC-JP) and its compiled dictionary.
#include "support/edictfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mkdict/mkdictutil.h"

namespace {

const char *const excerpt[] = {
    "　？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English Electronic Dictionary Files/"
    "Copyright Electronic Dictionary Research & Development Group - 2021/",
    // A godan verb of every ending, 行く and 問う with their own te forms.
    "書く [かく] /(v5k,vt) to write/(P)/",
    "泳ぐ [およぐ] /(v5g,vi) to swim/(P)/",
    "話す [はなす] /(v5s,vt) to speak/(P)/",
    "待つ [まつ] /(v5t,vt) to wait/(P)/",
    "死ぬ [しぬ] /(v5n,vi) to die/(P)/",
    "遊ぶ [あそぶ] /(v5b,vi) to play/(P)/",
    "呼ぶ [よぶ] /(v5b,vt) to call/(P)/",
    "読む [よむ] /(v5m,vt) to read/(P)/",
    "飲む [のむ] /(v5m,vt) to drink/(P)/",
    "帰る [かえる] /(v5r,vi) to go home/(P)/",
    "戻る [もどる] /(v5r,vi) to return/(P)/",
    "擬く [もどく] /(v5k,vt) to oppose/",
    "買う [かう] /(v5u,vt) to buy/(P)/",
    "行く [いく] /(v5k-s,vi) to go/(P)/",
    "問う [とう] /(v5u-s,vt) to ask/",
    "立つ [たつ] /(v5t,vi) to stand/(P)/",
    // Ichidan, くれる, する and a noun that takes it, 来る, ある, ずる, the
    // する of one kanji, and the honorific verbs (ござる marked as EDICT
    // marks it, with the older class).
    "食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on/(P)/",
    "見る [みる] /(v1,vt) to see/(P)/",
    "降りる [おりる] /(v1,vi) to get off/(P)/",
    "くれる /(v1-s,vt) to give/(P)/",
    "する /(vs-i) to do/(P)/",
    "勉強 [べんきょう] /(n,vs) study/(P)/",
    "来る [くる] /(vk,vi) to come/(P)/",
    "ある /(v5r-i,vi) to be/(P)/",
    "信ずる [しんずる] /(vz,vt) to believe/",
    "愛する [あいする] /(vs-s,vt) to love/(P)/",
    "下さる [くださる] /(v5aru,vt) to give/(P)/",
    "いらっしゃる /(v5aru,vi) to come; to be/(P)/",
    "御座る [ござる] /(v4r,vi) to be/",
    // Adjectives, いい with the forms of よい.
    "美しい [うつくしい] /(adj-i) beautiful/(P)/",
    "高い [たかい] /(adj-i) high/(P)/",
    "良い [よい] /(adj-i) good/(P)/",
    "いい /(adj-ix) good/(P)/",
    "大きい [おおきい] /(adj-i) big/(P)/",
    // Nouns that end as a conjugated verb would, and one read as a verb is.
    "明日 [あした] /(n-t) tomorrow/(P)/",
    "明日 [あす] /(n-t) tomorrow/(P)/",
    "竜 [たつ] /(n) dragon/",
    // Katakana words, ヴ among them; places written in romaji without
    // their long vowels; the words of a sentence.
    "テレビ /(n) television/(P)/",
    "パン /(n) bread/(P)/",
    "ヴァイオリン /(n) violin/",
    "東京 [とうきょう] /(n) Tokyo/(P)/",
    "京都 [きょうと] /(n) Kyoto/(P)/",
    "大阪 [おおさか] /(n) Osaka/(P)/",
    "相撲 [すもう] /(n) sumo/(P)/",
    "昨日 [きのう] /(n-adv,n-t) yesterday/(P)/",
    "本 [ほん] /(n) book/(P)/",
    "は /(prt) topic marker/(P)/",
    "を /(prt) object marker/(P)/",
};

} // namespace

edictdict::edictdict() {
    EXPECT_TRUE(std::filesystem::exists(mkdictbin())) << mkdictbin() << " is not built";
    std::string source;
    for (const char *line : excerpt)
        source += sjisto(std::string(line) + "\n", 'e');
    const std::string path = t_.write("edict", source);
    dir_ = t_.path() + "/dict";
    const runresult r = mkdict({"-q", "--spelling", "-o", dir_, "--edict", path});
    EXPECT_EQ(r.status, 0) << r.out;
}

std::string edictdict::run(std::vector<std::string> args) const {
    args.insert(args.begin(), "-d" + dir_);
    return runok(args);
}

std::string edictdict::heads(std::vector<std::string> args) const {
    const std::string out = run(std::move(args));
    std::string joined;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        at = end + 1;
        if (const size_t tab = line.find('\t'); tab != std::string::npos) {
            line.erase(tab);
            line.erase(line.find_last_not_of(' ') + 1);
        }
        if (line.empty()) continue;
        if (!joined.empty()) joined += " | ";
        joined += line;
    }
    return joined;
}
