// Wildcard patterns in word-search terms end to end: on a dictionary whose
// suffix index the program's own builder (-f) made, every pattern gives the
// same keys and headwords by the suffix index as by the scan of a copy
// without it, and exactly the keys of the readings an oracle matches (cut
// readings by their whole reading); the forms that stay what they were, the
// terms that became patterns, the heading, JSON, standard input, written
// forms and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/dictfixture.h"
#include "support/jsonutil.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// Readings (Shift-JIS, as ordinary literals are); each entry's headword is
// its reading with a form.
const std::vector<std::string> readings = {
    "たべる", "たてる", "たける", "たかる", "たる", "かた", "かなた", "かきた", "かか", "なか",
    "さかな", "たべもの", "か",
    // Longer than the ten kana a key holds: か only where neither index
    // keeps it, none at all, か first, る last.
    "あいうえおあいうえおかあいうえおあいうえお", "さしすせそさしすせそさしすせそ",
    "かきくけこさしすせそたちつ", "たちつてとなにぬねのはる"};

// The characters of Shift-JIS text, a lead byte with the byte after it.
std::vector<std::string> chars(const std::string &s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = (c >= 0x81 && c <= 0x9F) || c >= 0xE0 ? 2 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// The oracle: ? one character, * any run, on whole readings.
bool wild(const std::vector<std::string> &p, size_t i, const std::vector<std::string> &s,
          size_t j) {
    if (i == p.size()) return j == s.size();
    if (p[i] == "*") return wild(p, i + 1, s, j) || (j < s.size() && wild(p, i, s, j + 1));
    if (j == s.size()) return false;
    return (p[i] == "?" || p[i] == s[j]) && wild(p, i + 1, s, j + 1);
}

// The keys the index files the matching readings under (ten kana at most).
std::set<std::string> oraclekeys(const std::string &pattern) {
    std::set<std::string> keys;
    for (const std::string &r : readings)
        if (wild(chars(pattern), 0, chars(r), 0)) keys.insert(r.substr(0, 20));
    return keys;
}

std::set<std::string> keysof(const std::string &printed) {
    std::set<std::string> keys;
    for (size_t at = 0; at < printed.size();) {
        const size_t end = printed.find('\n', at);
        const std::string line = printed.substr(at, end - at);
        if (const size_t sp = line.rfind(" ("); sp != std::string::npos)
            keys.insert(line.substr(0, sp));
        at = end + 1;
    }
    return keys;
}

// The dictionary twice: with the suffix index -f builds, and without one.
struct patdict {
    tempdir withsuffix, without, work;
    fixbuilt b;
    patdict() {
        fixdict d;
        d.revidxname.clear();
        d.spelling = true;
        d.geom = {20, 4};
        std::vector<fixentry> page;
        for (const std::string &r : readings) {
            page.push_back({r + "【語】", {r}, r + "【語】\ngloss\n"});
            if (page.size() == 4) {
                d.pages.push_back(page);
                page.clear();
            }
        }
        d.pages.push_back({{"たべる【食べる】", {"たべる"}, "たべる【食べる】\nto eat\n"},
                           {"たてる【立てる】", {"たてる"}, "たてる【立てる】\nto stand\n"}});
        if (!page.empty()) d.pages.push_back(page);
        b = writedict(withsuffix, d);
        writedict(without, d);
        const runresult r = runkotomaru({"-d" + withsuffix.path(), "-f"}, {}, work.path());
        EXPECT_EQ(r.status, 0) << r.out;
        fs::rename(work.path() + "/db110000.idx", withsuffix.path() + "/index/db110000.idx");
    }
};

const patdict &dict() {
    static const patdict d;
    return d;
}

// A run in the C locale's code, Shift-JIS, as the literals here are.
std::string sj(const std::string &dir, std::vector<std::string> args) {
    args.insert(args.begin(), "-d" + dir);
    return runok(args);
}

} // namespace

// Every path gives the oracle's keys, and the same headwords.
TEST(patsearch, samebyeverypath) {
    const patdict &d = dict();
    const char *patterns[] = {"*か*",  "た?る", "た*る",  "?か", "か?た", "?*る", "??",
                              "あ*お", "*お?",  "か*た*", "**",  "*か?",  "?",    "さ*そ"};
    for (const char *p : patterns) {
        SCOPED_TRACE(p);
        const std::string keys = sj(d.withsuffix.path(), {"-x", p});
        EXPECT_EQ(keysof(keys), oraclekeys(p));
        EXPECT_EQ(sj(d.without.path(), {"-x", p}), keys) << "the scan";
        EXPECT_EQ(sj(d.without.path(), {"-l", p}), sj(d.withsuffix.path(), {"-l", p}));
        EXPECT_EQ(sj(d.without.path(), {p}), sj(d.withsuffix.path(), {p}));
    }
    // The examples: ta?ru lists たべる, たてる and たける (among others), and
    // *ka* every key with か inside, the cut ones by their whole reading.
    const std::string heads = sj(d.withsuffix.path(), {"-l", "ta?ru"});
    for (const char *r : {"たべる【", "たてる【", "たける【", "たかる【"})
        EXPECT_NE(heads.find(r), std::string::npos) << r;
    EXPECT_EQ(heads.find("\nたる【"), std::string::npos);
    EXPECT_NE(heads.substr(0, 9), "たる【");
    const std::set<std::string> ka = keysof(sj(d.withsuffix.path(), {"-x", "*ka*"}));
    EXPECT_EQ(ka, oraclekeys("*か*"));
    EXPECT_EQ(ka.count("あいうえおあいうえお"), 1u) << "か only in the middle";
    EXPECT_EQ(ka.count("さしすせそさしすせそ"), 0u);
    EXPECT_EQ(keysof(sj(d.withsuffix.path(), {"-x", "ta*ru"})).count("たちつてとなにぬねの"), 1u)
        << "a cut key by its last kana";
}

// x* and *x are what they were; ? and an inner * make a pattern of what was
// changed or refused before.
TEST(patsearch, whichtermsarepatterns) {
    const std::string dir = dict().withsuffix.path();
    struct row {
        std::string term;
        const char *match;
        std::string key;
    } rows[] = {
        {"ka*", "prefix", u8s(u8"か")},
        {"*ka", "suffix", u8s(u8"か")},
        {u8s(u8"＊ka"), "suffix", u8s(u8"か")},
        {"ka?ta", "pattern", u8s(u8"か?た")},         // was かた
        {"ka*ta", "pattern", u8s(u8"か*た")},         // was the prefix かた
        {"*ka*", "pattern", u8s(u8"*か*")},           // was refused
        {"**", "pattern", "*"},                       // was refused
        {u8s(u8"ka？ta"), "pattern", u8s(u8"か?た")}, // was the written form か？た
        {"ta*?*?ru", "pattern", u8s(u8"た??*る")},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.term);
        const std::vector<json> lines = jsonlines(runok({"-d" + dir, "--json", "-x", r.term}));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["match"], r.match);
        EXPECT_EQ(lines[0]["key"], r.key);
        EXPECT_TRUE(lines[0]["errors"].empty());
    }
    // A lone * is still refused.
    const runresult star = runkotomaru({"-d" + dir, "*"});
    EXPECT_EQ(star.status, 1);
}

TEST(patsearch, headingandinput) {
    const std::string dir = dict().withsuffix.path();
    EXPECT_EQ(sj(dir, {"-v", "-x", "ka?ta"}),
              "《データ=言丸本文, インデックス=まるごと, 条件=パターン一致, 検索語=か?た, "
              "処理=検索キー一覧》\n\n検索キー (候補数)\nかきた (1)\nかなた (1)\n\n" +
                  countline(2));
    // Terms from standard input, one process: as on the command line.
    const runresult in = runkotomaruin({"-d" + dir, "-l", "-"}, "ta?ru\n*ka*\nka*\n");
    EXPECT_EQ(in.status, 0);
    EXPECT_EQ(in.out, sj(dir, {"-l", "ta?ru", "*ka*", "ka*"}));
    // Kana and romanised input alike, in UTF-8 too; katakana as the
    // hiragana the whole dictionary's readings are filed in, on every path.
    EXPECT_EQ(sj(dir, {"-l", "た?る"}), sj(dir, {"-l", "ta?ru"}));
    const struct {
        const char *katakana, *hiragana;
    } same[] = {{"タ?ル", "た?る"}, {"*カ*", "*か*"}, {"?カ", "?か"}, {"/ta?ru", "ta?ru"}};
    for (const auto &r : same)
        EXPECT_EQ(sj(dir, {"-x", r.katakana}), sj(dir, {"-x", r.hiragana})) << r.katakana;
    EXPECT_EQ(runok({"-d" + dir, "-cu", "-l", u8s(u8"た?る")}),
              cp932toutf8(sj(dir, {"-l", "ta?ru"})));
}

// A literal that is a written form: the spelling index, each element by
// its forms.
TEST(patsearch, writtenforms) {
    const std::string dir = dict().withsuffix.path();
    const std::vector<json> l = jsonlines(runok({"-d" + dir, "--json", "-l", u8s(u8"食?る")}));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0]["spelling"], true);
    EXPECT_EQ(l[0]["match"], "pattern");
    ASSERT_EQ(l[0]["results"].size(), 1u);
    EXPECT_EQ(l[0]["results"][0]["headword"], u8s(u8"たべる【食べる】"));
    EXPECT_EQ(jsonlines(runok({"-d" + dir, "--json", "-l", u8s(u8"立?る")}))[0]["results"].size(),
              1u);
    // Without the spelling index a written form matches no reading.
    fs::path copy = dict().work.path() + "/nospell";
    fs::copy(dir, copy, fs::copy_options::recursive);
    fs::remove(copy / "index/db120000.idx");
    EXPECT_EQ(sj(copy.string(), {"-l", "食?る"}), "");
    fs::remove_all(copy);
}

TEST(patsearch, refused) {
    const std::string dir = dict().withsuffix.path();
    const runresult bad = runkotomaru({"-d" + dir, ".sZZ?"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out.find("kotomaru: 検索文字列に誤りがあります\n\n"), 0u) << bad.out;
    const runresult longer = runkotomaru({"-d" + dir, std::string(64, '?')});
    EXPECT_EQ(longer.status, 1);
    EXPECT_EQ(longer.out.find("kotomaru: 検索パターンが長すぎます\n\n"), 0u) << longer.out;
    // A missing index is the reader's message, as for any term.
    fs::path copy = dict().work.path() + "/noindex";
    fs::copy(dir, copy, fs::copy_options::recursive);
    fs::remove(copy / "index/db100000.idx");
    const runresult gone = runkotomaru({"-d" + copy.string(), "-x", "ka?ta"});
    EXPECT_EQ(gone.status, 2);
    fs::remove_all(copy);
}
