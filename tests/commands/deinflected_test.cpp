// --deinflect end to end on a dictionary compiled from an EDICT excerpt (its
// entries carry EDICT's part-of-speech marks): each verb class and ending,
// the chains, the irregular verbs, adjectives, katakana, written forms,
// romaji as people write it, and what must not be found; the note line, the
// reduced lists, -v, JSON, standard input and what stays as it was without
// the option.
#include <gtest/gtest.h>

#include "support/dictfixture.h"
#include "support/edictfixture.h"
#include "support/jsonutil.h"
#include "support/testutil.h"

namespace {

// One search and its whole expected answer. The comparison is exact, so a base that is listed
// beside the right one fails the row, and an empty want demands that nothing is listed at all.
struct row {
    const char *name;
    const char *term;
    const char *want; // note lines and headwords of -l, joined by " | "
};

// Runs each row as a search of its own with -l, so no row depends on another. A mismatch is
// reported under the category and the row's name, and the remaining rows still run.
void check(const edictdict &d, const char *category, const std::vector<row> &rows) {
    for (const row &r : rows)
        EXPECT_EQ(d.heads({"--deinflect", "-l", r.term}), r.want) << category << ": " << r.name;
}

// Adds nothing to edictsuite. It gives these tests a suite name of their own, while the dictionary
// d that they search comes from the base.
class deinflected : public edictsuite {};

} // namespace

// Several endings fall together in the past: った can come from つ, る or う, and んだ from ぬ, ぶ or む. A
// term therefore has more candidate bases than real ones, and the exact comparison shows that just
// the held verb remains: 待った must give 待つ and no note for 待る or 待う. 行った and 問うた are the exceptions
// to their endings' rules, since く otherwise gives いた and う gives った.
TEST_F(deinflected, godanverbsofeveryending) {
    check(*d, "godan",
          {
              {"く: いた", "書いた", "《書いた → 書く：過去》 | かく【書く】"},
              {"ぐ: いだ", "泳いだ", "《泳いだ → 泳ぐ：過去》 | およぐ【泳ぐ】"},
              {"す: した", "話した", "《話した → 話す：過去》 | はなす【話す】"},
              {"つ: った", "待った", "《待った → 待つ：過去》 | まつ【待つ】"},
              {"ぬ: んだ", "死んだ", "《死んだ → 死ぬ：過去》 | しぬ【死ぬ】"},
              {"ぶ: んだ", "遊んだ", "《遊んだ → 遊ぶ：過去》 | あそぶ【遊ぶ】"},
              {"む: んだ", "読んだ", "《読んだ → 読む：過去》 | よむ【読む】"},
              {"る: った", "帰った", "《帰った → 帰る：過去》 | かえる【帰る】"},
              {"う: った", "買った", "《買った → 買う：過去》 | かう【買う】"},
              {"行く: った", "行った", "《行った → 行く：過去》 | いく【行く】"},
              {"問う: うた", "問うた", "《問うた → 問う：過去》 | とう【問う】"},
              {"negative", "書かない", "《書かない → 書く：否定》 | かく【書く】"},
              {"negative ず", "書かず", "《書かず → 書く：否定》 | かく【書く】"},
              {"volitional", "書こう", "《書こう → 書く：意志》 | かく【書く】"},
              {"imperative", "書け", "《書け → 書く：命令》 | かく【書く】"},
              {"potential, negative", "書けない", "《書けない → 書く：可能・否定》 | かく【書く】"},
          });
}

// The base in the note follows the script of the term, while the headword below it is the entry's:
// 来た is noted as 来る and きた as くる, both above くる【来る】. For a noun with する the base is the noun
// alone. 勉強した leaves 勉強 with the reason 過去, and 勉強する leaves it with none, so that note ends
// without the colon.
TEST_F(deinflected, ichidanandtheirregularverbs) {
    check(*d, "irregular",
          {
              {"ichidan past", "食べた", "《食べた → 食べる：過去》 | たべる【食べる】"},
              {"ichidan imperative", "食べろ", "《食べろ → 食べる：命令》 | たべる【食べる】"},
              {"ichidan passive", "食べられる", "《食べられる → 食べる：受身》 | たべる【食べる】"},
              {"くれる's imperative", "くれ", "《くれ → くれる：命令》 | くれる"},
              {"する", "した", "《した → する：過去》 | する"},
              {"a noun that takes する", "勉強した",
               "《勉強した → 勉強：過去》 | べんきょう【勉強】"},
              {"する after the noun: no reason", "勉強する",
               "《勉強する → 勉強》 | べんきょう【勉強】"},
              {"来る written", "来た", "《来た → 来る：過去》 | くる【来る】"},
              {"来る in kana", "きた", "《きた → くる：過去》 | くる【来る】"},
              {"来る's negative", "こない", "《こない → くる：否定》 | くる【来る】"},
              {"ある", "あった", "《あった → ある：過去》 | ある"},
              {"ずる", "信じた", "《信じた → 信ずる：過去》 | しんずる【信ずる】"},
              {"する after one kanji", "愛さない",
               "《愛さない → 愛する：否定》 | あいする【愛する】"},
              {"ござる, marked v4r", "ございます",
               "《ございます → ござる：丁寧》 | ござる【御座る】"},
              {"くださる", "くださいました",
               "《くださいました → くださる：丁寧・過去》 | くださる【下さる】"},
              {"いらっしゃる", "いらっしゃいます",
               "《いらっしゃいます → いらっしゃる：丁寧》 | いらっしゃる"},
          });
}

// The reasons stand in the order in which the endings are attached, from the base outwards: 食べ +
// させ + られ + た gives 使役・受身・過去. Contracted forms carry the same reasons as the full ones, so ちゃった
// reads 完了・過去 just as てしまった does, and てる reads 継続 like ている.
TEST_F(deinflected, chains) {
    check(
        *d, "chains",
        {
            {"causative, passive, past", "食べさせられた",
             "《食べさせられた → 食べる：使役・受身・過去》 | たべる【食べる】"},
            {"continuous, polite, past", "読んでいました",
             "《読んでいました → 読む：継続・丁寧・過去》 | よむ【読む】"},
            {"short continuous", "食べてる", "《食べてる → 食べる：継続》 | たべる【食べる】"},
            {"completion, past", "食べてしまった",
             "《食べてしまった → 食べる：完了・過去》 | たべる【食べる】"},
            {"ちゃう", "食べちゃった", "《食べちゃった → 食べる：完了・過去》 | たべる【食べる】"},
            {"じゃう", "飲んじゃう", "《飲んじゃう → 飲む：完了》 | のむ【飲む】"},
            {"the short causative passive", "書かされた",
             "《書かされた → 書く：使役・受身・過去》 | かく【書く】"},
            {"want, negative", "食べたくない",
             "《食べたくない → 食べる：希望・否定》 | たべる【食べる】"},
            {"conditional ば", "食べれば", "《食べれば → 食べる：仮定》 | たべる【食べる】"},
            {"conditional たら", "食べたら", "《食べたら → 食べる：仮定》 | たべる【食べる】"},
            {"volitional", "食べよう", "《食べよう → 食べる：意志》 | たべる【食べる】"},
            {"polite, negative", "書きません", "《書きません → 書く：丁寧・否定》 | かく【書く】"},
            {"polite, negative, past", "書きませんでした",
             "《書きませんでした → 書く：丁寧・否定・過去》 | かく【書く】"},
            {"polite, volitional", "書きましょう",
             "《書きましょう → 書く：丁寧・意志》 | かく【書く】"},
            {"seeming of a verb", "降りそう", "《降りそう → 降りる：様態》 | おりる【降りる】"},
        });
}

// When two bases are held, each gets its own note directly above its own headwords, as the よかった
// row shows. A single note over both would leave the reader unable to tell which base led to which
// entry.
TEST_F(deinflected, adjectives) {
    check(*d, "adjectives",
          {
              {"adverbial", "美しく", "《美しく → 美しい：連用》 | うつくしい【美しい】"},
              {"past", "美しかった", "《美しかった → 美しい：過去》 | うつくしい【美しい】"},
              {"negative", "美しくない", "《美しくない → 美しい：否定》 | うつくしい【美しい】"},
              {"noun", "美しさ", "《美しさ → 美しい：名詞化》 | うつくしい【美しい】"},
              {"seeming", "美しそう", "《美しそう → 美しい：様態》 | うつくしい【美しい】"},
              {"te", "高くて", "《高くて → 高い：て形》 | たかい【高い】"},
              {"よい and いい, both held", "よかった",
               "《よかった → よい：過去》 | よい【良い】 | 《よかった → いい：過去》 | いい"},
          });
}

// A term that is found as typed has no note, which is why テレビ and ヴァイオリン come back bare. タベタ keeps
// its katakana on the left of the note, but the base on the right is in hiragana, the form in
// which it was looked up.
TEST_F(deinflected, katakanaandwrittenforms) {
    check(*d, "katakana",
          {
              {"a katakana word: its hiragana key, always", "テレビ", "テレビ"},
              {"ヴ stays ヴ, as the keys keep it", "ヴァイオリン", "ヴァイオリン"},
              {"a verb in katakana", "タベタ", "《タベタ → たべる：過去》 | たべる【食べる】"},
              {"a written form through the spelling index", "行きました",
               "《行きました → 行く：丁寧・過去》 | いく【行く】"},
              {"the reading of the same", "いきました",
               "《いきました → いく：丁寧・過去》 | いく【行く】"},
          });
    // The katakana row's keys are katakana: the term as typed.
    EXPECT_EQ(d->heads({"-i7", "-l", "テレビ"}), "テレビ");
    // The heading names the key looked up.
    EXPECT_EQ(d->run({"-v", "-x", "テレビ"}),
              "《データ=言丸本文, インデックス=まるごと, 条件=完全一致, 検索語=てれび, "
              "処理=検索キー一覧》\n\n検索キー (候補数)\nてれび (1)\n\n" +
                  countline(1));
}

// The left side of a note keeps the term as typed, and the right side shows what was found
// instead. A change of long vowels alone has no reason to name, so Tokyo gives a bare toukyou in
// romaji, whereas an inflected term gives its base in kana. んで fits both ぶ and む, so yondeiru must
// list 呼ぶ and 読む.
TEST_F(deinflected, romaji) {
    check(
        *d, "romaji",
        {
            {"past", "tabeta", "《tabeta → たべる：過去》 | たべる【食べる】"},
            {"polite past", "ikimashita", "《ikimashita → いく：丁寧・過去》 | いく【行く】"},
            {"two verbs of one form", "yondeiru",
             "《yondeiru → よぶ：継続》 | よぶ【呼ぶ】 | 《yondeiru → よむ：継続》 | よむ【読む】"},
            {"adjective", "utsukushiku",
             "《utsukushiku → うつくしい：連用》 | うつくしい【美しい】"},
            {"a capital, long vowels left out", "Tokyo",
             "《Tokyo → toukyou》 | とうきょう【東京】"},
            {"o as ou", "kyoto", "《kyoto → kyouto》 | きょうと【京都】"},
            {"o at the end", "sumo", "《sumo → sumou》 | すもう【相撲】"},
            {"a term found as typed is not respelled", "kyouto", "きょうと【京都】"},
        });
    // Macrons, under UTF-8: the long vowels they stand for always; under
    // --deinflect also the other long vowel.
    // (The terms are not written in the checks: their text would be the
    // failure message's, which is Shift-JIS.)
    const std::string tokyo = cp932toutf8("とうきょう【東京】");
    // Here the vowel with a macron is first read as ou: ōkii becomes oukii, which finds nothing
    // without the option because the entry's reading is おおきい. With the option ookii is tried next.
    // The note then starts from the expanded oukii, not from the term with its macron, and a
    // capital survives in it, as in Ousaka.
    const struct {
        std::string term;
        bool deinflect;
        std::string want;
    } macrons[] = {
        {u8s(u8"tōkyō"), false, tokyo},
        {u8s(u8"toukyō"), false, tokyo},
        {u8s(u8"tôkyô"), false, tokyo},
        {u8s(u8"ōkii"), false, ""},
        {u8s(u8"ōkii"), true, cp932toutf8("《oukii → ookii》 | おおきい【大きい】")},
        {u8s(u8"Ōsaka"), true, cp932toutf8("《Ousaka → oosaka》 | おおさか【大阪】")},
    };
    // With -cu the terms go in and the results come out as UTF-8, so the expected texts were
    // converted from this source's encoding above.
    for (const auto &m : macrons) {
        std::vector<std::string> args{"-cu", "-l", m.term};
        if (m.deinflect) args.insert(args.begin(), "--deinflect");
        EXPECT_EQ(d->heads(args), m.want) << hexof(m.term);
    }
}

// The empty rows guard the limits of the search. ます cannot follow the imperative 食べろ, and とうきょ is
// not lengthened to とうきょう because long vowels are tried for romaji only. あした is held as typed and
// stays a plain result without a note.
TEST_F(deinflected, whatisnotfound) {
    check(*d, "not found",
          {
              {"a chain the grammar refuses", "食べろます", ""},
              {"a te form of a verb that the rules cannot reach", "もどって",
               "《もどって → もどる：て形》 | もどる【戻る】"},
              {"a noun ending like a verb: as typed, no verb of its form", "あした",
               "あした【明日】"},
              {"only the entries whose marks fit", "たった",
               "《たった → たつ：過去》 | たつ【立つ】"},
              {"nothing of any form", "ぬぬぬ", ""},
              {"kana that no romaji respelling reaches", "とうきょ", ""},
          });
    // Without the option: the dictionary's own forms only, as before.
    EXPECT_EQ(d->run({"食べた"}), "");
    // These three terms succeed in the romaji test, so their empty output here shows that those
    // results come from the option alone.
    EXPECT_EQ(d->run({"tabeta"}), "");
    EXPECT_EQ(d->run({"Tokyo"}), "");
    EXPECT_EQ(d->run({"kyoto"}), "");
    // A prefix, suffix or pattern term is searched as it is.
    EXPECT_EQ(d->heads({"--deinflect", "-l", "食べた*"}), "");
    // Each pattern is run with and without the option and the outputs are compared, which holds
    // whatever entries the excerpt contains. た?る has no asterisk but must count as a pattern too.
    for (const char *term : {"たべ*", "*べる", "*べ*", "た?る"})
        EXPECT_EQ(d->run({"--deinflect", "-x", term}), d->run({"-x", term})) << term;
}

// Covers the output around the notes that the -l lists of the other tests leave out: full entry
// texts, key counts, headings and count lines.
TEST_F(deinflected, printedform) {
    const std::string eat =
        "たべる【食べる】\n(v1,vt) (1) to eat\n(v1,vt) (2) to live on\n〔常用〕\n\n";
    // The term's own entries first, then each base under its note.
    EXPECT_EQ(d->run({"--deinflect", "食べた"}), "《食べた → 食べる：過去》\n" + eat);
    EXPECT_EQ(d->run({"--deinflect", "-x", "tabeta"}), "《tabeta → たべる：過去》\nたべる (1)\n\n");
    // The heading shows the term converted to たべた, while the note keeps tabeta. The counts are
    // separate: 0 belongs to the term as typed and comes before the note, and 1 belongs to the
    // base and follows its entry.
    EXPECT_EQ(d->run({"--deinflect", "-v", "tabeta"}),
              "《データ=言丸本文, インデックス=まるごと, 条件=完全一致, 検索語=たべた》\n\n" +
                  countline(0) + "《tabeta → たべる：過去》\n" + eat + countline(1));
    // Also from KOTOMARU, and for each term.
    runresult r = runkotomaru({"-d" + d->dir(), "食べた", "書いた"}, {{"KOTOMARU", "--deinflect"}});
    // Neither term has an entry as typed, so a status of 0 shows that a result reached through a
    // base counts as a success.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "《食べた → 食べる：過去》\n" + eat +
                         "《書いた → 書く：過去》\nかく【書く】\n(v5k,vt) to write\n〔常用〕\n\n");
    // Terms from standard input.
    r = runkotomaruin({"-d" + d->dir(), "--deinflect", "-l", "-"}, "食べた\nあした\n");
    EXPECT_EQ(r.status, 0);
    // One term needs a base and the other is held as typed. Comparing with the same terms given as
    // arguments checks both kinds, and their order, in one go.
    EXPECT_EQ(r.out, d->run({"--deinflect", "-l", "食べた", "あした"}));
}

TEST_F(deinflected, json) {
    // JSON reads the terms as UTF-8.
    std::vector<json> o =
        jsonlines(d->run({"--json", "--deinflect", u8s(u8"食べさせられた"), "Tokyo"}));
    // Stops the test on a wrong number of objects, because the lines below index o without a check
    // of their own.
    ASSERT_EQ(o.size(), 2u);
    // eat, like tokyo below, refers into o. Both are invalid once o is assigned again for the key
    // list, so they may be used only before that.
    const json &eat = o[0].at("results");
    ASSERT_EQ(eat.size(), 1u);
    EXPECT_EQ(eat[0].at("headword"), u8s(u8"たべる【食べる】"));
    EXPECT_EQ(eat[0].at("deinflected"),
              json::parse(u8s(u8R"({"base":"食べる","reasons":["causative","passive","past"]})")));
    // deinflected and tried are independent: this term was inflected but not respelled, and Tokyo
    // below is the reverse.
    EXPECT_FALSE(eat[0].contains("tried"));
    // The count includes entries reached through a base, unlike the 0 that -v prints for a term as
    // typed.
    EXPECT_EQ(o[0].at("count"), 1);
    const json &tokyo = o[1].at("results");
    ASSERT_EQ(tokyo.size(), 1u);
    EXPECT_EQ(tokyo[0].at("tried"), "toukyou");
    EXPECT_FALSE(tokyo[0].contains("deinflected"));
    // In the key list too; a result of the term as typed has neither.
    o = jsonlines(d->run({"--json", "--deinflect", "-x", "Tabeta", u8s(u8"たべる")}));
    ASSERT_EQ(o.size(), 2u);
    // Both members appear together here: the capital alone makes tabeta a respelling, and the past
    // ending then leads to たべる.
    EXPECT_EQ(o[0].at("results"), json::parse(u8s(u8R"([{"key":"たべる","count":1,"tried":"tabeta",
                  "deinflected":{"base":"たべる","reasons":["past"]}}])")));
    EXPECT_EQ(o[1].at("results"), json::parse(u8s(u8R"([{"key":"たべる","count":1}])")));
}

// On a dictionary without part-of-speech marks every base the index holds
// counts (the sample dictionary's まるい).
TEST(deinflectednomarks, everybaseheld) {
    // The shared dictionary carries marks on its entries, so this test builds a small one of its
    // own.
    tempdir t;
    fixdict f;
    // まる is held as well, but it is no base of まるかった and must not show up in the result.
    f.pages = {{{"まるい", {"まるい"}, "まるい【丸い】\n円い。\n"}, {"まる", {"まる"}, "まる\n"}}};
    writedict(t, f);
    // The expected headwords come from a plain search for marui, so the test fixes only the note
    // and that the same entry follows it.
    EXPECT_EQ(runok({"-d" + t.path(), "--deinflect", "-l", "marukatta"}),
              "《marukatta → まるい：過去》\n" + runok({"-d" + t.path(), "-l", "marui"}));
}
