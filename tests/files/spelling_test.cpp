// The spelling index's rules: the forms of a headword line, which are
// filed, which headwords were cut, the whole-form match; and the file the
// gathered keys make, against the IDX writer's file of the expected keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "files/idxwrite.h"
#include "files/spelling.h"
#include "support/testutil.h"

namespace {

std::vector<std::string> forms(const std::string &line) {
    std::vector<std::string_view> v;
    spellforms(line, v);
    return {v.begin(), v.end()};
}

using strs = std::vector<std::string>;

TEST(spellforms, cases) {
    struct row {
        const char *name;
        std::string line;
        strs want;
    } rows[] = {
        {"the text in the brackets", "たべる【食べる】", {"食べる"}},
        {"several forms: the whole and each part",
         "まるい【丸い・円い】",
         {"丸い・円い", "丸い", "円い"}},
        {"empty parts left out", "あ【・亜・・阿・】", {"・亜・・阿・", "亜", "阿"}},
        {"what follows the closing bracket is no form", "たべる【食べる】(v1)", {"食べる"}},
        {"the first bracket frames; a second opening is a character of the text",
         "あ【亜【阿】】",
         {"亜【阿"}},
        {"unclosed: to the end of the line", "あいうえおかきくけこ【愛", {"愛"}},
        {"the first line only", "あ【亜\n阿】", {"亜"}},
        {"a CR ends the line too", "あ【亜\r阿】", {"亜"}},
        {"without brackets the line is the form", "ＣＤ", {"ＣＤ"}},
        {"a kana headword is a form (not filed, see below)", "あい", {"あい"}},
        {"empty brackets", "あ【】", {}},
        {"empty line", "", {}},
        {"the disc's external brackets and dot",
         h("82A0 F4AE 889F F4B3 88A2 F4AF"),
         {h("889F F4B3 88A2"), h("889F"), h("88A2")}},
        {"a 【 inside a two-byte character is not one", h("8281 7941"), {h("8281 7941")}},
        {"a lone last byte is part of the form", "あ【亜" + h("88"), {"亜" + h("88")}},
        {"a lead before the line end stands alone",
         "あ【亜" + h("88") + "\n阿】",
         {"亜" + h("88")}},
        {"and before a NUL", "あ【亜" + h("88") + std::string(1, '\0') + "阿】", {"亜" + h("88")}},
    };
    for (const row &r : rows)
        EXPECT_EQ(forms(r.line), r.want) << r.name;
}

TEST(spellfiled, cases) {
    struct row {
        const char *name;
        std::string form;
        bool want;
    } rows[] = {
        {"hiragana", "たべる", false},
        {"katakana and the long mark", "コーヒー", false},
        {"ヴ and small ヶ are kana", h("8394 8396"), false},
        {"kanji", "食べる", true},
        {"kana and kanji mixed", "お茶", true},
        {"full-width letters", "ＣＤ", true},
        {"a single byte", "CD", true},
        {"the dot", "あ・い", true},
        {"an external character", h("F040"), true},
        {"0x837F is no katakana", h("837F"), true},
        {"empty", "", false},
    };
    for (const row &r : rows)
        EXPECT_EQ(spellfiled(r.form), r.want) << r.name;
}

// The field holds 42 bytes; a headword within two characters of its end
// without a closed 【】 may have lost its end.
TEST(spellcut, cases) {
    std::string k19;
    for (int i = 0; i < 19; i++)
        k19 += "か";
    struct row {
        const char *name;
        std::string head;
        bool want;
    } rows[] = {
        {"short, closed", "たべる【食べる】", false},
        {"short, no brackets", "あい", false},
        {"short, unclosed: all there is", "あ【亜", false},
        {"38 bytes of kana", k19, true},
        {"37 bytes", k19.substr(0, 36) + "a", false},
        {"38 bytes, unclosed", k19.substr(0, 32) + "【食べ", true},
        {"40 bytes, closed", k19.substr(0, 30) + "【食べ】", false},
        {"the field read whole stops at its NUL", "あい" + std::string(38, '\0'), false},
    };
    for (const row &r : rows)
        EXPECT_EQ(spellcut(r.head), r.want) << r.name;
}

TEST(spellmatch, cases) {
    EXPECT_TRUE(spellmatch("まるい【丸い・円い】", "円い", false));
    EXPECT_TRUE(spellmatch("まるい【丸い・円い】", "丸い・円い", false));
    EXPECT_FALSE(spellmatch("まるい【丸い・円い】", "丸", false));
    EXPECT_TRUE(spellmatch("まるい【丸い・円い】", "丸", true));
    EXPECT_FALSE(spellmatch("まるい【丸い・円い】", "まるい", true)) << "the reading is no form";
    EXPECT_FALSE(spellmatch("あい【愛】", "愛する", true));
}

// ---------------------------------------------------------------- the file

// A record: its headword line, its number, and the page of its entry's
// position (0: an entry of its own, at offset n of page 1).
struct rec {
    std::string line;
    uint32_t n;
    uint32_t page = 0;
};

// The file the keys of the records make.
std::string built(const std::vector<rec> &recs, idxgeom g) {
    spellkeys k(g);
    for (const rec &r : recs)
        k.add(r.line, r.n, r.page ? textpos{r.page, 0} : textpos{1, r.n});
    idxmemout m;
    EXPECT_TRUE(k.build(m));
    return m.bytes;
}

// The expected file: the IDX writer's, from the keys stated here (std::map
// orders its keys as unsigned bytes, a proper prefix first).
std::string expected(const std::map<std::string, numlist> &keys, idxgeom g) {
    std::vector<idxentry> v;
    for (const auto &[k, nums] : keys)
        v.push_back({k, nums});
    return idxbuild(v, g);
}

TEST(spellkeys, buildsthekeysinindexorder) {
    std::string long11; // eleven kanji: its key is the first ten
    for (int i = 0; i < 11; i++)
        long11 += "漢";
    const std::vector<rec> recs = {
        {"たべる【食べる】", 5},
        {"たべもの【食べ物】", 2},
        {"しょく【食】", 9},
        {"まるい【丸い・円い】", 1},
        {"おちゃ【お茶】", 3},
        {"かな", 4},                   // kana alone: no key
        {"いちいち【一々・一一】", 7}, // two forms
        {"あ【" + long11 + "】", 6},
        {"い【" + long11.substr(0, 20) + "字】", 8}, // the same first ten kanji
        {"たべる【食べる】", 10},                    // a second record of one key
        {"たべる【食べる】", 10},                    // the same record twice: once
        {"ひ【" + h("E040") + "】", 11},             // a lead above 0x9F sorts last
        {"ふ【" + h("FF41") + "】", 15},             // 0xFF, an empty slot's byte: no key
        {"にっぽん【日本】", 13, 7},                 // two readings of one entry:
        {"にほん【日本】", 12, 7},                   // the key files the first record
        {"ほん【本】", 14, 7},                       // the same entry, another key
    };
    const std::map<std::string, numlist> keys = {
        {"食べる", {5, 10}},
        {"食べ物", {2}},
        {"食", {9}},
        {"丸い・円い", {1}},
        {"丸い", {1}},
        {"円い", {1}},
        {"お茶", {3}},
        {"一々・一一", {7}},
        {"一々", {7}},
        {"一一", {7}},
        {long11.substr(0, 20), {6, 8}},
        {h("E040"), {11}},
        {"日本", {12}},
        {"本", {14}},
    };
    for (idxgeom g : {idxgeom{20, 4}, idxgeom{20, 64}, idxgeom{8, 3, 0, 0, 100}}) {
        std::map<std::string, numlist> cut;
        for (const auto &[k, nums] : keys) {
            auto &v = cut[k.substr(0, g.keysize)];
            v.insert(v.end(), nums.begin(), nums.end());
        }
        for (auto &[k, v] : cut) {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end()), v.end());
        }
        EXPECT_TRUE(built(recs, g) == expected(cut, g))
            << "keysize " << g.keysize << ", " << g.pageitems << " per page";
    }
}

TEST(spellkeys, headwordscutandwhole) {
    spellkeys k(idxgeom{20, 4});
    std::string k19;
    for (int i = 0; i < 19; i++)
        k19 += "か";
    EXPECT_TRUE(k.addhead("たべる【食べる】", 1, {1, 0}));
    EXPECT_FALSE(k.addhead(k19, 2, {1, 20})) << "may be cut: nothing added";
    EXPECT_EQ(k.size(), 1u);
    k.add(k19 + "【字】\n二行目", 2, {1, 20});
    idxmemout m;
    ASSERT_TRUE(k.build(m));
    EXPECT_TRUE(m.bytes == expected({{"字", {2}}, {"食べる", {1}}}, idxgeom{20, 4}));
}

TEST(spellkeys, emptyandrefused) {
    idxmemout m;
    spellkeys none(idxgeom{20, 4});
    ASSERT_TRUE(none.build(m));
    EXPECT_TRUE(m.bytes == expected({}, idxgeom{20, 4})) << "an empty root page";

    spellkeys bad(idxgeom{21, 4});
    bad.add("あ【亜】", 1, {1, 0});
    idxmemout n;
    EXPECT_FALSE(bad.build(n)) << "a key field beyond the format";
}

// The writer key by key refuses what was not announced.
TEST(idxwriter, countsasannounced) {
    const uint32_t nums[] = {1, 2, 3};
    {
        idxmemout m;
        idxwriter w(1, 2, idxgeom{20, 4}, m);
        ASSERT_TRUE(w.ok());
        EXPECT_FALSE(w.add("a", nums, 3)) << "more numbers";
        EXPECT_TRUE(w.add("a", nums, 2));
        EXPECT_FALSE(w.add("b", nums, 0)) << "more keys";
        EXPECT_TRUE(w.finish());
        EXPECT_TRUE(m.bytes == idxbuild({{"a", {1, 2}}}, idxgeom{20, 4}));
    }
    {
        idxmemout m;
        idxwriter w(2, 1, idxgeom{20, 4}, m);
        EXPECT_TRUE(w.add("a", nums, 1));
        EXPECT_FALSE(w.finish()) << "a key short";
    }
    idxmemout m;
    EXPECT_FALSE(idxwriter(1, 1, idxgeom{0, 4}, m).ok());
}

} // namespace
