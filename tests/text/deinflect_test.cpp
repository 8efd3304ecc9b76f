// Deinflection: each verb class and ending, each chain of endings, the
// irregular verbs, the adjectives and written forms; chains the grammar
// refuses and nouns that merely end like a verb; the part-of-speech marks
// an entry's text gives and the ways that fit them.
#include <gtest/gtest.h>

#include <set>

#include "support/testutil.h"
#include "text/deinflect.h"

namespace {

// The reasons of a way by their English names, joined by commas.
std::string names(const inflway &w) {
    // A way with no reasons gives an empty string, which the row 勉強する -> 勉強 expects. The order is
    // kept, so 勉強しませんでした reads "polite,negative,past": from the base outwards.
    std::string s;
    for (inflreason r : w.reasons) {
        if (!s.empty()) s += ',';
        s += reasonname(r);
    }
    return s;
}

// Everything deinflect gave, readable in a failure.
std::string shown(const std::vector<inflbase> &got) {
    // An empty result gives an empty string. Several tests lean on this: comparing with "" checks
    // that no base came back and prints the unwanted ones when it fails.
    std::string s;
    for (const inflbase &b : got) {
        // Terms and bases are CP932 bytes inside the program, so they are turned into UTF-8 for
        // the message alone; comparisons are made on the raw bytes.
        s += "  " + cp932toutf8(b.base) + ":";
        for (const inflway &w : b.ways)
            s += " [" + typenames(w.types) + ": " + names(w) + "]";
        s += "\n";
    }
    return s;
}

// The result points into got, so the vector must outlive it and stay unchanged while it is used.
// Taking the first match is enough because deinflect is held to giving a base once (see the order
// test). Null means the base was not given.
const inflbase *findbase(const std::vector<inflbase> &got, const std::string &base) {
    for (const inflbase &b : got)
        if (b.base == base) return &b;
    return nullptr;
}

// A term (ordinary literals: internal text) and a base it must give, with a
// way of these reasons whose types include type.
struct gives {
    // type is a mask of verb and adjective classes, and one shared bit is enough for a match.
    // reasons must equal the whole joined chain, so a missing, extra or swapped reason fails the
    // row.
    const char *term, *base;
    wordtypes type;
    const char *reasons;
};

// Checks that wanted readings are present, not that they are the sole ones: other bases and ways
// in the result are ignored, since one ending can be read in several ways. The category serves
// just to find the failing table in the message.
void expectgives(const char *category, const std::vector<gives> &rows) {
    for (const gives &r : rows) {
        std::vector<inflbase> got = deinflect(r.term);
        const inflbase *b = findbase(got, r.base);
        std::string what = std::string(category) + ": " + cp932toutf8(r.term) + " -> " +
                           cp932toutf8(r.base) + " (" + typenames(r.type) + ": " + r.reasons +
                           ")\n" + shown(got);
        // A failure that does not stop the test, then continue: b may not be dereferenced below,
        // but the remaining rows should still run.
        if (!b) {
            ADD_FAILURE() << "no such base; " << what;
            continue;
        }
        // Chain and type must meet in the same way. A way with the right reasons and another
        // class, beside one with the right class and other reasons, does not count.
        bool found = false;
        for (const inflway &w : b->ways)
            found = found || (names(w) == r.reasons && (w.types & r.type));
        EXPECT_TRUE(found) << "no such way; " << what;
    }
}

} // namespace

// The sound changes make several classes share an ending: った stands for う, つ and る, and んだ for ぬ,
// ぶ and む, so the expected type matters as much as the base. 問う keeps its う (問うた, not 問った) and so
// has a class apart from 買う. よんでいる counts as the one step "continuous", without a "te" before it.
TEST(deinflect, godanendings) {
    expectgives("godan", {
                             {"書いた", "書く", wv5k, "past"},
                             {"書いて", "書く", wv5k, "te"},
                             {"書かない", "書く", wv5k, "negative"},
                             {"書きます", "書く", wv5k, "polite"},
                             {"書けば", "書く", wv5k, "conditional"},
                             {"書こう", "書く", wv5k, "volitional"},
                             {"書け", "書く", wv5k, "imperative"},
                             {"書ける", "書く", wv5k, "potential"},
                             {"泳いだ", "泳ぐ", wv5g, "past"},
                             {"泳いで", "泳ぐ", wv5g, "te"},
                             {"泳がない", "泳ぐ", wv5g, "negative"},
                             {"話した", "話す", wv5s, "past"},
                             {"話さない", "話す", wv5s, "negative"},
                             {"話せる", "話す", wv5s, "potential"},
                             {"待った", "待つ", wv5t, "past"},
                             {"待たない", "待つ", wv5t, "negative"},
                             {"待ちます", "待つ", wv5t, "polite"},
                             {"死んだ", "死ぬ", wv5n, "past"},
                             {"死なない", "死ぬ", wv5n, "negative"},
                             {"遊んだ", "遊ぶ", wv5b, "past"},
                             {"遊ばない", "遊ぶ", wv5b, "negative"},
                             {"遊べ", "遊ぶ", wv5b, "imperative"},
                             {"読んだ", "読む", wv5m, "past"},
                             {"読んで", "読む", wv5m, "te"},
                             {"読まない", "読む", wv5m, "negative"},
                             {"読もう", "読む", wv5m, "volitional"},
                             {"取った", "取る", wv5r, "past"},
                             {"取らない", "取る", wv5r, "negative"},
                             {"取れる", "取る", wv5r, "potential"},
                             {"買った", "買う", wv5u, "past"},
                             {"買わない", "買う", wv5u, "negative"},
                             {"買います", "買う", wv5u, "polite"},
                             {"買おう", "買う", wv5u, "volitional"},
                             {"問うた", "問う", wv5us, "past"},
                             {"問うて", "問う", wv5us, "te"},
                             {"かいた", "かく", wv5k, "past"},
                             {"よんでいる", "よむ", wv5m, "continuous"},
                         });
    // 行く alone makes って and った of く, its compounds too.
    expectgives("iku", {
                           {"行った", "行く", wv5ks, "past"},
                           {"行って", "行く", wv5ks, "te"},
                           {"いった", "いく", wv5ks, "past"},
                           {"行かない", "行く", wv5ks, "negative"},
                           {"行きます", "行く", wv5ks, "polite"},
                           {"出て行った", "出て行く", wv5ks, "past"},
                           {"持っていって", "持っていく", wv5ks, "te"},
                           {"逝った", "逝く", wv5ks, "past"},
                       });
}

// られる is named passive and the short れる potential, so 食べられる has no potential row. くれる drops ろ in
// its imperative (くれ), which needs the class wv1s, while its other endings are those of wv1; that
// is why くれない is looked for under wv1. いた and みない check that a stem of a single kana is enough.
TEST(deinflect, ichidan) {
    expectgives("ichidan", {
                               {"食べた", "食べる", wv1, "past"},
                               {"食べて", "食べる", wv1, "te"},
                               {"食べない", "食べる", wv1, "negative"},
                               {"食べます", "食べる", wv1, "polite"},
                               {"食べれば", "食べる", wv1, "conditional"},
                               {"食べよう", "食べる", wv1, "volitional"},
                               {"食べろ", "食べる", wv1, "imperative"},
                               {"食べよ", "食べる", wv1, "imperative"},
                               {"食べさせる", "食べる", wv1, "causative"},
                               {"食べられる", "食べる", wv1, "passive"},
                               {"食べれる", "食べる", wv1, "potential"},
                               {"見た", "見る", wv1, "past"},
                               {"みない", "みる", wv1, "negative"},
                               {"起きます", "起きる", wv1, "polite"},
                               {"いた", "いる", wv1, "past"},
                               {"くれ", "くれる", wv1s, "imperative"},
                               {"くれない", "くれる", wv1, "negative"},
                           });
}

// These verbs change the stem itself, so whole forms have to be matched: する appears as し, せ, さ, すれ
// and even でき. For a noun with する two bases are wanted, 勉強 and 勉強する, because a dictionary may list
// either. 勉強する itself leads to 勉強 with an empty chain: the する is taken off, but nothing was
// inflected.
TEST(deinflect, irregular) {
    expectgives("suru", {
                            {"した", "する", wvsi, "past"},
                            {"して", "する", wvsi, "te"},
                            {"しない", "する", wvsi, "negative"},
                            {"せず", "する", wvsi, "negative"},
                            {"します", "する", wvsi, "polite"},
                            {"すれば", "する", wvsi, "conditional"},
                            {"しよう", "する", wvsi, "volitional"},
                            {"しろ", "する", wvsi, "imperative"},
                            {"せよ", "する", wvsi, "imperative"},
                            {"させる", "する", wvsi, "causative"},
                            {"される", "する", wvsi, "passive"},
                            {"できる", "する", wvsi, "potential"},
                        });
    // A noun that takes する: the noun is the entry.
    expectgives("noun+suru", {
                                 {"勉強した", "勉強", wvs, "past"},
                                 {"勉強した", "勉強する", wvs, "past"},
                                 {"勉強しませんでした", "勉強", wvs, "polite,negative,past"},
                                 {"勉強できる", "勉強", wvs, "potential"},
                                 {"勉強させられた", "勉強", wvs, "causative,passive,past"},
                                 {"勉強する", "勉強", wvs, ""},
                                 {"びっくりした", "びっくり", wvs, "past"},
                             });
    // 愛する takes its negative from さ (愛さない), where する has しない. The separate class keeps that form
    // from being claimed for plain する.
    expectgives("vs-s", {
                            {"愛さない", "愛する", wvss, "negative"},
                            {"愛した", "愛する", wvss, "past"},
                            {"愛せよ", "愛する", wvss, "imperative"},
                        });
    // The ず of 信ずる turns into じ or ぜ before an ending, so the base cannot be had by merely
    // swapping the tail for る: 信じた must lead back to ずる.
    expectgives("vz", {
                          {"信じた", "信ずる", wvz, "past"},
                          {"信じない", "信ずる", wvz, "negative"},
                          {"信ぜず", "信ずる", wvz, "negative"},
                      });
    // In kana the stem moves between き, こ and く, while in kanji 来 hides the change, so both
    // spellings need their own rows. きた and 来た therefore give different bases, くる and 来る. As with
    // the ichidan verbs, こられる is the passive and これる the potential.
    expectgives("kuru", {
                            {"来た", "来る", wvk, "past"},
                            {"来ない", "来る", wvk, "negative"},
                            {"来ます", "来る", wvk, "polite"},
                            {"来い", "来る", wvk, "imperative"},
                            {"来れる", "来る", wvk, "potential"},
                            {"きた", "くる", wvk, "past"},
                            {"きて", "くる", wvk, "te"},
                            {"こない", "くる", wvk, "negative"},
                            {"きます", "くる", wvk, "polite"},
                            {"こい", "くる", wvk, "imperative"},
                            {"こよう", "くる", wvk, "volitional"},
                            {"くれば", "くる", wvk, "conditional"},
                            {"こさせる", "くる", wvk, "causative"},
                            {"こられる", "くる", wvk, "passive"},
                            {"これる", "くる", wvk, "potential"},
                            {"持って来た", "持って来る", wvk, "past"},
                        });
    // ありません is reached through the polite form, hence two reasons. 意味があった shows that text in front
    // of the verb is carried over into the base, so a whole phrase can be looked up.
    expectgives("aru", {
                           {"あった", "ある", wv5ri, "past"},
                           {"あります", "ある", wv5ri, "polite"},
                           {"ありません", "ある", wv5ri, "polite,negative"},
                           {"あれば", "ある", wv5ri, "conditional"},
                           {"有った", "有る", wv5ri, "past"},
                           {"意味があった", "意味がある", wv5ri, "past"},
                       });
    // The ます stem and the imperative of these verbs end in い where a plain godan verb in る would
    // have り or れ: ござる gives ございます, くださる gives ください. The past and the negative are regular (くださった,
    // なさらない). いらっしゃいませ is the imperative of ます, so "polite" comes before "imperative".
    expectgives("honorific", {
                                 {"ございます", "ござる", wv5aru, "polite"},
                                 {"ございました", "ござる", wv5aru, "polite,past"},
                                 {"御座います", "御座る", wv5aru, "polite"},
                                 {"ください", "くださる", wv5aru, "imperative"},
                                 {"下さい", "下さる", wv5aru, "imperative"},
                                 {"くださった", "くださる", wv5aru, "past"},
                                 {"くださいます", "くださる", wv5aru, "polite"},
                                 {"なさい", "なさる", wv5aru, "imperative"},
                                 {"なさらない", "なさる", wv5aru, "negative"},
                                 {"いらっしゃい", "いらっしゃる", wv5aru, "imperative"},
                                 {"いらっしゃいませ", "いらっしゃる", wv5aru, "polite,imperative"},
                                 {"いらっしゃった", "いらっしゃる", wv5aru, "past"},
                                 {"おっしゃいました", "おっしゃる", wv5aru, "polite,past"},
                                 {"仰った", "仰る", wv5aru, "past"},
                             });
}

// くない is itself an adjective, so its endings stack: 美しくなかった goes to 美しくない by "past" and to 美しい by
// "negative". かったら is one step, "conditional", not a past followed by something else. よかった has to
// give both いい and よい, under different types, so that an entry for either is found. よい and ない put
// さ before そう, unlike 美しそう.
TEST(deinflect, adjectives) {
    expectgives("adj-i", {
                             {"美しく", "美しい", wadji, "adverbial"},
                             {"美しくて", "美しい", wadji, "te"},
                             {"美しかった", "美しい", wadji, "past"},
                             {"美しくない", "美しい", wadji, "negative"},
                             {"美しくなかった", "美しい", wadji, "negative,past"},
                             {"美しくなくて", "美しい", wadji, "negative,te"},
                             {"美しさ", "美しい", wadji, "noun"},
                             {"美しそう", "美しい", wadji, "seeming"},
                             {"美しければ", "美しい", wadji, "conditional"},
                             {"美しかったら", "美しい", wadji, "conditional"},
                             {"美しかろう", "美しい", wadji, "volitional"},
                             {"たかくない", "たかい", wadji, "negative"},
                         });
    // いい has only its dictionary form; the others are those of よい.
    expectgives("ii/yoi", {
                              {"よかった", "いい", wadjix, "past"},
                              {"よかった", "よい", wadji, "past"},
                              {"よくない", "いい", wadjix, "negative"},
                              {"よくなかった", "いい", wadjix, "negative,past"},
                              {"よさそう", "いい", wadjix, "seeming"},
                              {"よさそう", "よい", wadji, "seeming"},
                              {"よければ", "いい", wadjix, "conditional"},
                              {"良かった", "良い", wadji, "past"},
                              {"なさそう", "ない", wadji, "seeming"},
                          });
}

// The endings that make a new word (ない, たい, ます, ている ...) and what
// follows them, longest chains included.
TEST(deinflect, chains) {
    // でした after ません is the past of the negative, so 食べませんでした has three reasons, while ました is just
    // polite and past.
    expectgives("polite", {
                              {"食べます", "食べる", wv1, "polite"},
                              {"食べません", "食べる", wv1, "polite,negative"},
                              {"食べました", "食べる", wv1, "polite,past"},
                              {"食べませんでした", "食べる", wv1, "polite,negative,past"},
                              {"食べましょう", "食べる", wv1, "polite,volitional"},
                              {"行きました", "行く", wv5ks, "polite,past"},
                          });
    // Different endings may share a chain: なくて and ないで both give "negative,te", and ず, ずに and ぬ
    // all give plain "negative". The reasons thus cannot tell which form was written.
    expectgives("negative", {
                                {"食べない", "食べる", wv1, "negative"},
                                {"食べなかった", "食べる", wv1, "negative,past"},
                                {"食べなくて", "食べる", wv1, "negative,te"},
                                {"食べないで", "食べる", wv1, "negative,te"},
                                {"食べず", "食べる", wv1, "negative"},
                                {"食べずに", "食べる", wv1, "negative"},
                                {"食べぬ", "食べる", wv1, "negative"},
                                {"書かなければ", "書く", wv5k, "negative,conditional"},
                                {"知らぬ", "知る", wv5r, "negative"},
                            });
    // ている and its short form てる carry the same reason, and both go on inflecting as ichidan verbs:
    // 食べてた is "continuous,past" just as 読んでいた is.
    expectgives("continuous", {
                                  {"読んでいる", "読む", wv5m, "continuous"},
                                  {"読んでる", "読む", wv5m, "continuous"},
                                  {"読んでいた", "読む", wv5m, "continuous,past"},
                                  {"読んでいました", "読む", wv5m, "continuous,polite,past"},
                                  {"食べている", "食べる", wv1, "continuous"},
                                  {"食べてる", "食べる", wv1, "continuous"},
                                  {"食べてた", "食べる", wv1, "continuous,past"},
                                  {"食べていない", "食べる", wv1, "continuous,negative"},
                                  {"している", "する", wvsi, "continuous"},
                              });
    // ちゃう and じゃう are contractions of てしまう and でしまう and must give the same reason. They inflect as
    // godan verbs in う, hence ちゃった.
    expectgives("completion", {
                                  {"食べてしまう", "食べる", wv1, "completion"},
                                  {"食べてしまった", "食べる", wv1, "completion,past"},
                                  {"食べちゃう", "食べる", wv1, "completion"},
                                  {"食べちゃった", "食べる", wv1, "completion,past"},
                                  {"読んじゃう", "読む", wv5m, "completion"},
                                  {"読んじゃった", "読む", wv5m, "completion,past"},
                                  {"書いてしまいました", "書く", wv5k, "completion,polite,past"},
                              });
    // Causative, passive and potential forms are ichidan verbs in their own right, which is what
    // lets 書けない be "potential,negative". The short される of 書かされる holds two steps in one ending and
    // must equal the chain of the full 書かせられる.
    expectgives(
        "causative/passive/potential",
        {
            {"書かせる", "書く", wv5k, "causative"},
            {"書かせた", "書く", wv5k, "causative,past"},
            {"書かれる", "書く", wv5k, "passive"},
            {"書かれた", "書く", wv5k, "passive,past"},
            {"書けない", "書く", wv5k, "potential,negative"},
            {"書けます", "書く", wv5k, "potential,polite"},
            {"させられる", "する", wvsi, "causative,passive"},
            {"食べさせられた", "食べる", wv1, "causative,passive,past"},
            {"書かせられる", "書く", wv5k, "causative,passive"},
            {"書かされる", "書く", wv5k, "causative,passive"},
            {"待たされた", "待つ", wv5t, "causative,passive,past"},
            {"食べさせられませんでした", "食べる", wv1, "causative,passive,polite,negative,past"},
        });
    // たい makes an adjective, so adjective endings follow: 行きたくなかった unwinds through 行きたくない and 行きたい
    // to 行く.
    expectgives("want", {
                            {"食べたい", "食べる", wv1, "want"},
                            {"食べたくない", "食べる", wv1, "want,negative"},
                            {"食べたかった", "食べる", wv1, "want,past"},
                            {"行きたくなかった", "行く", wv5ks, "want,negative,past"},
                        });
    // たら is one step, so 書いたら is "conditional" and not "past,conditional"; ば gives the same
    // reason.
    expectgives("conditional", {
                                   {"書けば", "書く", wv5k, "conditional"},
                                   {"書いたら", "書く", wv5k, "conditional"},
                                   {"読んだら", "読む", wv5m, "conditional"},
                                   {"食べたら", "食べる", wv1, "conditional"},
                                   {"食べましたら", "食べる", wv1, "polite,conditional"},
                               });
    expectgives("volitional/imperative", {
                                             {"書こう", "書く", wv5k, "volitional"},
                                             {"食べよう", "食べる", wv1, "volitional"},
                                             {"書け", "書く", wv5k, "imperative"},
                                             {"食べろ", "食べる", wv1, "imperative"},
                                         });
    // 降り is the stem of 降りる and also the ます stem of 降る. The text cannot decide between them, so
    // both bases must be given.
    expectgives("seeming", {
                               {"降りそう", "降りる", wv1, "seeming"},
                               {"降りそう", "降る", wv5r, "seeming"},
                               {"食べなさそう", "食べる", wv1, "negative,seeming"},
                           });
}

// The kanji stem stays; only the kana ending is deinflected.
TEST(deinflect, writtenforms) {
    // In 出て行った the て inside must be left alone: the ending at the very end is what changes, and
    // the text before it is copied into the base.
    expectgives("written", {
                               {"食べた", "食べる", wv1, "past"},
                               {"読んでいました", "読む", wv5m, "continuous,polite,past"},
                               {"美しくない", "美しい", wadji, "negative"},
                               {"勉強しました", "勉強", wvs, "polite,past"},
                               {"出て行った", "出て行く", wv5ks, "past"},
                               {"気が付いた", "気が付く", wv5k, "past"},
                           });
}

// Chains the grammar refuses, and words that merely end like a form: the
// base they seem to come from is never given, or never as these types.
TEST(deinflect, refused) {
    // With every bit set, a single way of any class is a failure. The rows with a narrower mask
    // allow the base under another class: 行いて may come from 行く as wv5k, but not as wv5ks.
    constexpr wordtypes any = ~wordtypes{0};
    const struct {
        const char *term, *base;
        wordtypes never;
    } rows[] = {
        {"食べろます", "食べる", any}, // an imperative takes no ます
        {"食べろます", "食べろ", any}, //
        {"食べたた", "食べる", any},   // a past tense takes no past
        {"食べましたた", "食べる", any},
        {"もどって", "もどく", any},       // って of く is 行く's alone
        {"書いって", "書く", any},         //
        {"行いて", "行く", wv5ks},         // 行く has no いて
        {"美しくます", "美しい", any},     // an adjective takes no ます
        {"美しくている", "美しい", any},   // nor ている
        {"美しくろ", "美しい", any},       //
        {"美しかったない", "美しい", any}, //
        {"こかった", "くる", any},         // an adjective's form (濃い) is no imperative (こい)
        // An ichidan verb's る follows the i or e row or a kanji.
        {"よかった", "よかっる", any},
        {"食べさせられた", "食べさせらる", wv1},
        {"美しくない", "美しくる", any},
    };
    for (const auto &r : rows) {
        std::vector<inflbase> got = deinflect(r.term);
        const inflbase *b = findbase(got, r.base);
        // Here a missing base is a pass, the opposite of expectgives.
        if (!b) continue;
        for (const inflway &w : b->ways)
            EXPECT_FALSE(w.types & r.never)
                << cp932toutf8(r.term) << " -> " << cp932toutf8(r.base) << "\n"
                << shown(got);
    }
    // Words no rule fits at all.
    for (const char *term : {"かばん", "たまご", "くるま", "はし", "猫", "ねこ", "", "abc"})
        EXPECT_EQ(shown(deinflect(term)), "") << cp932toutf8(term);
}

// A rule matches at a character boundary only: here the last two bytes
// read as た, but the first of them is the second byte of a kanji and the
// last a single-byte character.
TEST(deinflect, characterboundaries) {
    // Read from the start, 8A 82 is one kanji and BD a character by itself, although 82 BD alone
    // would be た.
    EXPECT_EQ(shown(deinflect(h("8a82bd"))), "");
    // A real た in front must not help: boundaries have to be counted from the start of the text
    // (82BD, 8A82, BD), since looking back from the end cannot tell a lead byte from a trail byte.
    EXPECT_EQ(shown(deinflect(h("82bd8a82bd"))), "");
    // The text ends in た, and the bytes before it read as い, but the い
    // begins inside the kanji 8A82: no rule of いた applies.
    for (const inflbase &b : deinflect(h("8a82a282bd")))
        EXPECT_EQ(hexof(b.base.substr(0, 3)), "8a 82 a2") << hexof(b.base);
    // A lead byte cut off at the end is a character of its own.
    EXPECT_EQ(shown(deinflect("食べ" + h("82"))), "");
}

// Each base once, its ways merged where the reasons agree, the longest
// chain first among the bases and among the ways of one base.
TEST(deinflect, order) {
    for (const char *term : {"食べさせられた", "読んでいました", "よかった", "勉強しませんでした",
                             "いらっしゃいませ", "食べれる", "来た"}) {
        std::vector<inflbase> got = deinflect(term);
        // Without this the loops below would pass on an empty result.
        ASSERT_FALSE(got.empty()) << cp932toutf8(term);
        std::set<std::string> bases;
        // The largest value lets the first base pass whatever its length.
        size_t longest = SIZE_MAX;
        for (const inflbase &b : got) {
            EXPECT_TRUE(bases.insert(b.base).second) << cp932toutf8(b.base) << "\n" << shown(got);
            // The term itself does not count as one of its own bases.
            EXPECT_NE(b.base, term);
            ASSERT_FALSE(b.ways.empty());
            // Bases are compared by their first way alone. That is their longest, as the check on
            // neighbouring ways below makes sure, so equal lengths are allowed but a rise is not.
            EXPECT_LE(b.ways[0].reasons.size(), longest) << shown(got);
            longest = b.ways[0].reasons.size();
            std::set<std::string> chains;
            for (size_t i = 0; i < b.ways.size(); i++) {
                // Two ways of one base with the same reasons should have been merged into one with
                // the types of both.
                EXPECT_TRUE(chains.insert(names(b.ways[i])).second) << shown(got);
                if (i) {
                    EXPECT_LE(b.ways[i].reasons.size(), b.ways[i - 1].reasons.size());
                }
            }
        }
    }
    // 食べさせられた: the base first, then each step outwards.
    std::vector<inflbase> got = deinflect("食べさせられた");
    // A missing base gives got.size(), which is not less than any index. So the three comparisons
    // together also prove that the three bases are present: a missing 食べる fails the first, a
    // missing 食べさせる the second, a missing 食べさせられる the third.
    auto at = [&](const char *base) {
        for (size_t i = 0; i < got.size(); i++)
            if (got[i].base == base) return i;
        return got.size();
    };
    EXPECT_LT(at("食べる"), at("食べさせる")) << shown(got);
    EXPECT_LT(at("食べさせる"), at("食べさせられる")) << shown(got);
    EXPECT_LT(at("食べさせられる"), got.size()) << shown(got);
    // 食べれる: the ichidan potential and the godan one of 食べる (v5r)
    // are one way of both types.
    got = deinflect("食べれる");
    const inflbase *b = findbase(got, "食べる");
    ASSERT_NE(b, nullptr) << shown(got);
    ASSERT_EQ(b->ways.size(), 1u) << shown(got);
    // Both bits must be set, so the two readings were merged and neither was dropped; other types
    // may be there too.
    EXPECT_EQ(b->ways[0].types & (wv1 | wv5r), wv1 | wv5r) << shown(got);
}

// A term of any length costs a bounded search: chains stop at eight steps.
TEST(deinflect, bounded) {
    // A hundred times causative and passive, then polite, negative and past: about two hundred
    // steps if followed to the end, far beyond the limit.
    std::string term;
    for (int i = 0; i < 100; i++)
        term += "させられ";
    term += "ませんでした";
    std::vector<inflbase> got = deinflect(term);
    // Reaching the limit cuts the chain short but still leaves the bases found on the way.
    EXPECT_FALSE(got.empty());
    for (const inflbase &b : got)
        for (const inflway &w : b.ways)
            EXPECT_LE(w.reasons.size(), 8u);
}

TEST(deinflect, names) {
    EXPECT_STREQ(reasonname(inflreason::past), "past");
    EXPECT_STREQ(reasonname(inflreason::polite), "polite");
    EXPECT_STREQ(reasonname(inflreason::causative), "causative");
    EXPECT_STREQ(reasonnote(inflreason::past), "過去");
    EXPECT_STREQ(reasonnote(inflreason::polite), "丁寧");
    EXPECT_STREQ(reasonnote(inflreason::causative), "使役");
    std::set<std::string> en, ja;
    // The reasons are walked by number from 0 up to seeming, so a reason placed after it is
    // checked once this bound is moved. Both sets refuse duplicates, so two reasons cannot share a
    // name or a note.
    for (int r = 0; r <= int(inflreason::seeming); r++) {
        EXPECT_TRUE(en.insert(reasonname(inflreason(r))).second) << r;
        EXPECT_TRUE(ja.insert(reasonnote(inflreason(r))).second) << r;
    }
    // The names come out in an order fixed by typenames, since a mask does not remember how it was
    // put together. A mask of no types gives an empty string.
    EXPECT_EQ(typenames(wv5k | wadji), "v5k,adj-i");
    EXPECT_EQ(typenames(wv5ks | wv5ri | wvss), "v5k-s,v5r-i,vs-s");
    EXPECT_EQ(typenames(0), "");
}

// The marks as the EDICT-built dictionary writes them at the start of its
// glosses (entries as kotomaru-mkdict writes them, lines ending in CR).
TEST(posmarks, read) {
    // marked and fits are separate because no types can mean two things. The (n-t) of 明日 is a part
    // of speech that does not inflect: marked, fits 0. A text with just (P), (uk) or a sense
    // number says nothing: not marked. Words in brackets inside a gloss, such as (see n, v1), and
    // an unclosed (v1 do not count. Some marks give two types: v4r stands for wv5r and wv5aru, so
    // that ござる can take ございます.
    const struct {
        const char *text;
        bool marked;
        wordtypes fits;
    } rows[] = {
        {"たべる【食べる】\r(v1,vt) (1) to eat\r(v1,vt) (2) to live on (e.g. a salary)\r", true,
         wv1},
        {"べんきょう【勉強】\r(n,vs) (1) study\r", true, wvs},
        {"いく【行く】\r(v5k-s,vi) (1) to go\r", true, wv5ks},
        {"ある【有る】\r(v5r-i,vi) (1) to be\r", true, wv5ri},
        {"ござる【御座る】\r(v4r,vi) (pol) (arch) to be\r", true, wv5r | wv5aru},
        {"くださる【下さる】\r(v5aru,vt) (hon) to give\r", true, wv5aru},
        {"いい\r(adj-ix) (1) good\r", true, wadji | wadjix},
        {"あいする【愛する】\r(vs-s,vt) to love\r", true, wvss},
        {"くる【来る】\r(vk,vi) to come\r", true, wvk},
        {"とう【問う】\r(v5u-s,vt) to ask\r", true, wv5us},
        {"くれる【呉れる】\r(v1-s,vt) to give\r", true, wv1 | wv1s},
        {"しんずる【信ずる】\r(vz,vt) to believe\r", true, wvz},
        {"かく【書く】\r(v5k,vt) to write\r(n) (2) something else\r", true, wv5k},
        {"あす【明日】\r(n-t) tomorrow\r", true, 0},
        {"うる【得る】\r(v2a-s,vt) (arch) to obtain\r", true, 0},
        {"ありがとう\r(int) (uk) thank you\r", true, 0},
        {"ことまる【言丸】\r言葉をまるごと収めた辞書の名（見本）。\r", false, 0},
        {"x\r(P) (1) (uk) (col) nothing of a part of speech (see n, v1)\r", false, 0},
        {"x\r(2)", false, 0},
        {"x\r(v1", false, 0},
        {"", false, 0},
    };
    for (const auto &r : rows) {
        posmarks m = readmarks(r.text);
        EXPECT_EQ(m.marked, r.marked) << cp932toutf8(r.text);
        // Compared by name so that a failure shows the classes and not a number.
        EXPECT_EQ(typenames(m.fits), typenames(r.fits)) << cp932toutf8(r.text);
    }
}

// The ways that fit an entry: a noun that merely ends like a verb is not
// the verb's entry; a text without marks takes any way.
TEST(posmarks, fit) {
    // Pairs of rows share a term and a base and differ in the text: 勉強した fits 勉強 marked (n,vs) but
    // not (n), and あした fits あす when the text has no marks but not when it says (n-t). 行いた does
    // give 行く, yet not with a type that v5k-s accepts.
    const struct {
        const char *term, *base, *text;
        const char *reasons; // of the way that fits; null: none fits
    } rows[] = {
        {"あした", "あす", "あす【明日】\r(n-t) tomorrow\r", nullptr},
        {"あした", "あす", "あす【明日】\rtomorrow, unmarked\r", "past"},
        {"勉強した", "勉強", "べんきょう【勉強】\r(n,vs) study\r", "past"},
        {"勉強した", "勉強", "べんきょう【勉強】\r(n) study\r", nullptr},
        {"行った", "行く", "いく【行く】\r(v5k-s,vi) to go\r", "past"},
        {"行いた", "行く", "いく【行く】\r(v5k-s,vi) to go\r", nullptr},
        {"行かない", "行く", "いく【行く】\r(v5k-s,vi) to go\r", "negative"},
        {"ございます", "ござる", "ござる【御座る】\r(v4r,vi) (pol) to be\r", "polite"},
        {"かった", "かう", "かう【買う】\r(v5u,vt) to buy\r", "past"},
        {"かった", "かつ", "かつ【且つ】\r(conj) and\r", nullptr},
        {"よかった", "いい", "いい\r(adj-ix) good\r", "past"},
        {"食べさせられた", "食べる", "たべる【食べる】\r(v1,vt) to eat\r",
         "causative,passive,past"},
        {"愛さない", "愛する", "あいする【愛する】\r(vs-s,vt) to love\r", "negative"},
    };
    for (const auto &r : rows) {
        // got is held in a variable because b points into it.
        std::vector<inflbase> got = deinflect(r.term);
        const inflbase *b = findbase(got, r.base);
        // The base must be found even where no way is to fit, so that a null below comes from the
        // marks and not from a base that was never given.
        ASSERT_NE(b, nullptr) << cp932toutf8(r.term) << "\n" << shown(got);
        const inflway *w = fitway(*b, readmarks(r.text));
        // A null reasons has to be handled apart: it cannot be compared with a std::string, and
        // there is no way to read names from.
        if (!r.reasons) {
            EXPECT_EQ(w, nullptr) << cp932toutf8(r.term) << " " << cp932toutf8(r.text);
        } else {
            ASSERT_NE(w, nullptr) << cp932toutf8(r.term) << " " << cp932toutf8(r.text);
            EXPECT_EQ(names(*w), r.reasons) << cp932toutf8(r.term) << "\n" << shown(got);
        }
    }
}
